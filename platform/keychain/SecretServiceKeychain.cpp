#include "platform/keychain/SecretServiceKeychain.hpp"

// The calls on object paths are marked subject to change; they have kept
// their form since they came in libsecret 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/keychain/KeychainLock.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::platform {

namespace {

const SecretSchema& schema() {
  static const SecretSchema instance = [] {
    SecretSchema s{};
    s.name = SecretServiceKeychain::schemaName;
    s.flags = SECRET_SCHEMA_NONE;
    const char* names[] = {"class", "service", "account", "tag", "has-group", "group", "ref", "accessible"};
    std::size_t i = 0;
    for (const char* name : names) s.attributes[i++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return instance;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The address of an item, as attributes. Every attribute is given, so a
// search finds the item at exactly this address.
Attributes addressAttributes(const KeychainQuery& query) {
  const bool password = query.itemClass == KeychainItemClass::genericPassword;
  return {
      {"class", password ? "generic-password" : "key"},
      {"service", password ? query.service : ""},
      {"account", password ? query.account : ""},
      {"tag", password ? "" : hexString(query.applicationTag)},
      {"has-group", query.accessGroup ? "yes" : "no"},
      {"group", query.accessGroup.value_or("")},
  };
}

std::string label(const KeychainQuery& query) {
  if (query.itemClass == KeychainItemClass::genericPassword) return "Vesk: " + query.service + " (" + query.account + ")";
  return "Vesk key " + hexString(query.applicationTag);
}

struct HashTableRelease {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTable = std::unique_ptr<GHashTable, HashTableRelease>;

// A table of the attributes' texts; it points into `attributes`, which must
// outlive it.
HashTable table(const Attributes& attributes) {
  HashTable result(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : attributes) {
    g_hash_table_insert(result.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  }
  return result;
}

struct ValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueRelease>;

struct VariantRelease {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;

struct PathsRelease {
  void operator()(gchar** paths) const { g_strfreev(paths); }
};
using Paths = std::unique_ptr<gchar*, PathsRelease>;

struct TextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
using Text = std::unique_ptr<gchar, TextRelease>;

// Takes and frees a call's error; true when there was one.
bool failed(GError*& error) {
  if (!error) return false;
  g_error_free(error);
  error = nullptr;
  return true;
}

Value makeValue(ByteView data) {
  static const char empty[] = "";
  const char* bytes = data.empty() ? empty : reinterpret_cast<const char*>(data.data());
  return Value(secret_value_new(bytes, static_cast<gssize>(data.size()), "application/octet-stream"));
}

std::optional<SecureBytes> bytesOf(SecretValue* value) {
  gsize size = 0;
  const gchar* bytes = secret_value_get(value, &size);
  if (!bytes && size != 0) return std::nullopt;
  return SecureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(bytes), size));
}

// The id of an item's persistent reference; nothing when its "ref"
// attribute is not one.
std::optional<Bytes> referenceIDOf(const std::map<std::string, std::string>& attributes) {
  const auto ref = attributes.find("ref");
  if (ref == attributes.end() || ref->second.size() != KeychainReference::idSize * 2) return std::nullopt;
  return bytesFromHex(ref->second, HexLetters::lowerCase);
}

// The session bus connection is shared by the whole process; GLib's default
// would end the process with SIGTERM when the bus goes away.
void keepProcessWhenTheBusCloses(SecretService* service) {
  g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), FALSE);
}

// Where GLib would find the session bus without starting one.
bool sessionBusAddressKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

namespace {

// Cancels calls whose deadline passed: one thread for every call of every
// keychain, sleeping until the earliest deadline.
class DeadlineTimer {
 public:
  // The process's timer. Never destroyed, so a call still running as the
  // process exits never meets a timer already gone.
  static DeadlineTimer& shared() {
    static DeadlineTimer* const timer = new DeadlineTimer();
    return *timer;
  }

  // Cancels `cancellable` at `deadline` unless removed first; holds a
  // reference to it meanwhile.
  std::uint64_t add(std::chrono::steady_clock::time_point deadline, GCancellable* cancellable) {
    std::uint64_t id = 0;
    bool sooner = false;
    {
      std::lock_guard lock(mutex_);
      id = ++nextID_;
      pending_.emplace(Key{deadline, id}, static_cast<GCancellable*>(g_object_ref(cancellable)));
      sooner = deadline < wakeAt_;
    }
    // Calls share one timeout, so a new deadline mostly lies after the one
    // the thread sleeps until: it is woken only for a sooner one, and most
    // calls cost no thread switch.
    if (sooner) changed_.notify_one();
    return id;
  }

  void remove(std::chrono::steady_clock::time_point deadline, std::uint64_t id) {
    GCancellable* cancellable = nullptr;
    {
      std::lock_guard lock(mutex_);
      const auto found = pending_.find(Key{deadline, id});
      if (found == pending_.end()) return;
      cancellable = found->second;
      pending_.erase(found);
    }
    g_object_unref(cancellable);
  }

 private:
  using Key = std::pair<std::chrono::steady_clock::time_point, std::uint64_t>;

  DeadlineTimer() : thread_([this] { run(); }) {}

  [[noreturn]] void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        wakeAt_ = std::chrono::steady_clock::time_point::max();
        changed_.wait(lock);
        continue;
      }
      const auto earliest = pending_.begin();
      // A copy: while the wait lets the lock go, a finished call may remove
      // its entry (and the deadline in it).
      const std::chrono::steady_clock::time_point deadline = earliest->first.first;
      if (std::chrono::steady_clock::now() < deadline) {
        wakeAt_ = deadline;
        changed_.wait_until(lock, deadline);
        continue;
      }
      GCancellable* cancellable = earliest->second;
      pending_.erase(earliest);
      lock.unlock();
      g_cancellable_cancel(cancellable);
      g_object_unref(cancellable);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t nextID_ = 0;
  std::map<Key, GCancellable*> pending_;
  // When the thread wakes by itself (the end of time while nothing is
  // pending); it may be a deadline already gone, which costs one wake-up.
  std::chrono::steady_clock::time_point wakeAt_ = std::chrono::steady_clock::time_point::max();
  std::thread thread_;
};

}  // namespace

// One call's deadline: its cancellable is cancelled when the timeout passes
// before the call is over.
class SecretServiceKeychain::Call {
 public:
  explicit Call(std::chrono::milliseconds timeout)
      : cancellable_(g_cancellable_new()), deadline_(std::chrono::steady_clock::now() + timeout) {
    id_ = DeadlineTimer::shared().add(deadline_, cancellable_);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    DeadlineTimer::shared().remove(deadline_, id_);
    g_object_unref(cancellable_);
  }

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t id_ = 0;
};

struct SecretServiceKeychain::Connection {
  SecretService* service = nullptr;
  SecretCollection* collection = nullptr;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (collection) g_object_unref(collection);
    if (service) g_object_unref(service);
  }

  // The calls below reach items by their object paths alone: loading an
  // item as an object would cost the bus a round of signal subscriptions
  // and a fetch of its properties on every call.

  // The paths of the items of this schema in the default collection that
  // carry all the attributes; nothing when the search failed.
  std::optional<std::vector<std::string>> search(const Attributes& attributes, const Call& call) const {
    const auto query = table(attributes);
    GError* error = nullptr;
    const Paths paths(
        secret_collection_search_for_dbus_paths_sync(collection, &schema(), query.get(), call.cancellable(), &error));
    if (failed(error)) return std::nullopt;
    std::vector<std::string> found;
    for (gchar** path = paths.get(); path && *path; ++path) found.emplace_back(*path);
    return found;
  }

  // The item's secret; false when the call failed, and `value` left empty
  // when the service gave no secret (a locked item).
  bool secret(const std::string& path, Value& value, const Call& call) const {
    GError* error = nullptr;
    value.reset(secret_service_get_secret_for_dbus_path_sync(service, path.c_str(), call.cancellable(), &error));
    return !failed(error);
  }

  // The item's attributes; nothing when the call failed.
  std::optional<std::map<std::string, std::string>> attributes(const std::string& path, const Call& call) const {
    GError* error = nullptr;
    const Variant reply(g_dbus_connection_call_sync(
        bus(), busName(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Attributes"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, call.cancellable(), &error));
    if (failed(error) || !reply) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    const Variant dictionary(boxed);
    if (!g_variant_is_of_type(dictionary.get(), G_VARIANT_TYPE("a{ss}"))) return std::nullopt;
    std::map<std::string, std::string> result;
    GVariantIter it;
    const gchar* name = nullptr;
    const gchar* value = nullptr;
    g_variant_iter_init(&it, dictionary.get());
    while (g_variant_iter_next(&it, "{&s&s}", &name, &value)) result.emplace(name, value);
    return result;
  }

  bool setSecret(const std::string& path, SecretValue* value, const Call& call) const {
    GVariant* encoded = secret_service_encode_dbus_secret(service, value);
    if (!encoded) return false;
    const Variant secret(g_variant_ref_sink(encoded));
    GError* error = nullptr;
    const Variant reply(g_dbus_connection_call_sync(bus(), busName(), path.c_str(), "org.freedesktop.Secret.Item",
                                                    "SetSecret", g_variant_new("(@(oayays))", secret.get()),
                                                    G_VARIANT_TYPE("()"), G_DBUS_CALL_FLAGS_NONE, -1,
                                                    call.cancellable(), &error));
    return !failed(error) && reply;
  }

  bool remove(const std::string& path, const Call& call) const {
    GError* error = nullptr;
    const bool removed = secret_service_delete_item_dbus_path_sync(service, path.c_str(), call.cancellable(), &error);
    return !failed(error) && removed;
  }

  // A new item; false when it could not be made.
  bool create(const KeychainQuery& query, ByteView id, ByteView secret, const Call& call) const {
    Attributes attributes = addressAttributes(query);
    attributes.emplace_back("ref", hexString(id));
    if (query.accessible) attributes.emplace_back("accessible", "after-first-unlock-this-device-only");
    attributes.emplace_back("xdg:schema", SecretServiceKeychain::schemaName);
    GVariantBuilder values;
    g_variant_builder_init(&values, G_VARIANT_TYPE("a{ss}"));
    for (const auto& [name, value] : attributes) g_variant_builder_add(&values, "{ss}", name.c_str(), value.c_str());
    const HashTable properties(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr,
                                                     reinterpret_cast<GDestroyNotify>(g_variant_unref)));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                        g_variant_ref_sink(g_variant_new_string(label(query).c_str())));
    g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                        g_variant_ref_sink(g_variant_builder_end(&values)));
    const Value value = makeValue(secret);
    GError* error = nullptr;
    const Text path(secret_service_create_item_dbus_path_sync(service, collectionPath(), properties.get(), value.get(),
                                                              SECRET_ITEM_CREATE_NONE, call.cancellable(), &error));
    return !failed(error) && path;
  }

 private:
  GDBusConnection* bus() const { return g_dbus_proxy_get_connection(G_DBUS_PROXY(service)); }
  const gchar* busName() const { return g_dbus_proxy_get_name(G_DBUS_PROXY(service)); }
  const gchar* collectionPath() const { return g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection)); }
};

SecretServiceKeychain::SecretServiceKeychain(std::filesystem::path lockFile, std::chrono::milliseconds timeout)
    : lockFile_(std::move(lockFile)), timeout_(timeout) {}

SecretServiceKeychain::~SecretServiceKeychain() = default;

bool SecretServiceKeychain::sessionAnswers(std::chrono::milliseconds timeout) {
  if (!sessionBusAddressKnown()) return false;
  const Call call(timeout);
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), &error);
  if (failed(error) || !service) return false;
  keepProcessWhenTheBusCloses(service);
  // A keyring that is locked now is still the user's keyring; a Secret
  // Service without any keyring is no place to keep items.
  SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                  SECRET_COLLECTION_NONE, call.cancellable(), &error);
  const bool answers = !failed(error) && collection;
  if (collection) g_object_unref(collection);
  g_object_unref(service);
  return answers;
}

SecretServiceKeychain::Connection* SecretServiceKeychain::connect(const Call& call) {
  if (connection_) return connection_.get();
  if (!sessionBusAddressKnown()) return nullptr;
  auto connection = std::make_unique<Connection>();
  GError* error = nullptr;
  connection->service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), &error);
  if (failed(error) || !connection->service) return nullptr;
  keepProcessWhenTheBusCloses(connection->service);
  connection->collection = secret_collection_for_alias_sync(connection->service, SECRET_COLLECTION_DEFAULT,
                                                            SECRET_COLLECTION_NONE, call.cancellable(), &error);
  if (failed(error) || !connection->collection) return nullptr;
  // A locked collection answers searches with nothing, as if empty: refuse
  // it rather than report items missing.
  if (secret_collection_get_locked(connection->collection)) return nullptr;
  connection_ = std::move(connection);
  return connection_.get();
}

void SecretServiceKeychain::disconnect() {
  connection_.reset();
  // A daemon that went away leaves libsecret's shared service behind with a
  // session the new one does not know.
  secret_service_disconnect();
}

KeychainStatus SecretServiceKeychain::createUnique(const KeychainQuery& item, ByteView data, Bytes& id) {
  std::lock_guard guard(mutex_);
  // The wait for another process's add counts against this call's bound.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return ioFailure;
  const KeychainLock lock(lockFile_, deadline);
  if (!lock.held()) return ioFailure;
  const auto existing = connection->search(addressAttributes(item), call);
  if (!existing) {
    disconnect();
    return ioFailure;
  }
  if (!existing->empty()) return duplicateItem;
  auto newID = KeychainReference::newID();
  if (!newID) return ioFailure;
  if (!connection->create(item, *newID, data, call)) {
    disconnect();
    return ioFailure;
  }
  id = std::move(*newID);
  return success;
}

KeychainResult SecretServiceKeychain::add(const KeychainQuery& item, ByteView data, KeychainReturn returning) {
  if (const auto status = checkAdd(item, data, returning); status != success) return {status, std::nullopt};
  Bytes id;
  if (const auto status = createUnique(item, data, id); status != success) return {status, std::nullopt};
  if (returning == KeychainReturn::persistentReference) return {success, SecureBytes(KeychainReference::make(id))};
  return {success, std::nullopt};
}

KeychainResult SecretServiceKeychain::copyMatching(const KeychainQuery& query, KeychainReturn returning) {
  if (const auto status = checkCopy(query, returning); status != success) return {status, std::nullopt};
  std::lock_guard guard(mutex_);
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return {ioFailure, std::nullopt};
  const auto found = connection->search(addressAttributes(query), call);
  if (!found) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  if (found->empty()) return {itemNotFound, std::nullopt};
  if (returning == KeychainReturn::data) {
    Value value;
    if (!connection->secret(found->front(), value, call)) {
      disconnect();
      return {ioFailure, std::nullopt};
    }
    auto secret = value ? bytesOf(value.get()) : std::nullopt;
    if (!secret) return {ioFailure, std::nullopt};
    return {success, std::move(secret)};
  }
  const auto attributes = connection->attributes(found->front(), call);
  if (!attributes) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  const auto id = referenceIDOf(*attributes);
  if (!id) return {ioFailure, std::nullopt};
  return {success, SecureBytes(KeychainReference::make(*id))};
}

KeychainStatus SecretServiceKeychain::update(const KeychainQuery& query, ByteView data) {
  if (const auto status = checkUpdate(query, data); status != success) return status;
  std::lock_guard guard(mutex_);
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return ioFailure;
  const auto found = connection->search(addressAttributes(query), call);
  if (!found) {
    disconnect();
    return ioFailure;
  }
  if (found->empty()) return itemNotFound;
  const Value value = makeValue(data);
  for (const auto& path : *found) {
    if (!connection->setSecret(path, value.get(), call)) {
      disconnect();
      return ioFailure;
    }
  }
  return success;
}

KeychainStatus SecretServiceKeychain::remove(const KeychainQuery& query) {
  if (const auto status = checkRemove(query); status != success) return status;
  std::lock_guard guard(mutex_);
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return ioFailure;
  const auto found = connection->search(addressAttributes(query), call);
  if (!found) {
    disconnect();
    return ioFailure;
  }
  if (found->empty()) return itemNotFound;
  for (const auto& path : *found) {
    if (!connection->remove(path, call)) {
      disconnect();
      return ioFailure;
    }
  }
  return success;
}

KeychainResult SecretServiceKeychain::copyByReference(ByteView reference) {
  const auto id = KeychainReference::id(reference);
  if (!id) return {invalidReference, std::nullopt};
  std::lock_guard guard(mutex_);
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return {ioFailure, std::nullopt};
  const auto found = connection->search({{"ref", hexString(*id)}}, call);
  if (!found) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  if (found->empty()) return {itemNotFound, std::nullopt};
  const auto attributes = connection->attributes(found->front(), call);
  if (!attributes) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  const auto itemClass = attributes->find("class");
  if (itemClass == attributes->end() || itemClass->second != "generic-password") return {badParameter, std::nullopt};
  Value value;
  if (!connection->secret(found->front(), value, call)) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  auto secret = value ? bytesOf(value.get()) : std::nullopt;
  if (!secret) return {ioFailure, std::nullopt};
  return {success, std::move(secret)};
}

KeychainKeyResult SecretServiceKeychain::generateKey(const KeychainQuery& key) {
  if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
  try {
    auto signingKey = P256SigningKey::generate();
    Bytes id;
    if (const auto status = createUnique(key, signingKey.pkcs8DER().view(), id); status != success) {
      return {status, std::nullopt};
    }
    return {success, KeychainKey(std::move(signingKey))};
  } catch (const std::exception&) {
    return {ioFailure, std::nullopt};
  }
}

KeychainKeyResult SecretServiceKeychain::copyKey(const KeychainQuery& key) {
  if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
  std::lock_guard guard(mutex_);
  const Call call(timeout_);
  Connection* connection = connect(call);
  if (!connection) return {ioFailure, std::nullopt};
  const auto found = connection->search(addressAttributes(key), call);
  if (!found) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  if (found->empty()) return {itemNotFound, std::nullopt};
  Value value;
  if (!connection->secret(found->front(), value, call)) {
    disconnect();
    return {ioFailure, std::nullopt};
  }
  const auto secret = value ? bytesOf(value.get()) : std::nullopt;
  if (!secret) return {ioFailure, std::nullopt};
  auto stored = KeychainKey::fromStoredKey(secret->view());
  if (!stored) return {ioFailure, std::nullopt};
  return {success, std::move(stored)};
}

}  // namespace vesk::platform
