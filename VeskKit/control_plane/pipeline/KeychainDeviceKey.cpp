/*
 * Finds, makes, deletes and uses a P-256 key held in a keychain item, with the decoded key cached
 * in a KeptKey that objects addressing the same item share. Signing and reading the public key
 * start from the cache; creation and the existence test start from the keychain. A keychain read
 * notes the cache's generation before it begins and hands it back with the result, so a slow read
 * cannot overwrite a newer change. No cache lock is held during a keychain call.
 */
#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "platform/core/Caught.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

using platform::Keychain;
using platform::KeychainKey;

// The decoded key of one key item, shared by every KeychainDeviceKey of the
// process that addresses it. Each change (a key kept, made or dropped) moves
// the generation on, so a reader that started before a change does not keep
// what it read afterwards.
class KeychainDeviceKey::KeptKey {
 public:
  using Generation = std::uint64_t;

  // The one KeptKey of this keychain's item.
  static std::shared_ptr<KeptKey> of(const std::shared_ptr<Keychain>& keychain, const platform::KeychainQuery& query) {
    static std::mutex registryMutex;
    static std::map<std::pair<const Keychain*, std::string>, std::weak_ptr<KeptKey>> registry;
    const std::lock_guard lock(registryMutex);
    // The registry holds weak pointers, so a decoded key goes away with the last object that uses
    // it; entries left behind that way are cleared on the next call.
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = registry[{keychain.get(), query.identity()}];
    // A slot just inserted and one whose owner is gone both lock to null, so both lead to a new
    // KeptKey.
    auto kept = slot.lock();
    if (!kept) {
      kept = std::make_shared<KeptKey>(keychain);
      slot = kept;
    }
    return kept;
  }

  // Holds the keychain so that no other keychain made later at its address
  // finds this key.
  explicit KeptKey(std::shared_ptr<Keychain> keychain) : keychain_(std::move(keychain)) {}

  // Key and generation are read under one lock so that they belong to the same moment.
  std::pair<std::shared_ptr<const KeychainKey>, Generation> get() const {
    const std::lock_guard lock(mutex_);
    return {key_, generation_};
  }

  // Keeps a key read when the generation was `seen`, unless it changed since.
  void keep(std::shared_ptr<const KeychainKey> key, Generation seen) {
    const std::lock_guard lock(mutex_);
    // A reader that saw generation 4 while a deletion moved it to 5 keeps nothing, so the deleted
    // key does not come back.
    if (generation_ != seen) return;
    key_ = std::move(key);
    // Keeping a key counts as a change too: of two readers that began at the same generation, the
    // first to finish wins.
    ++generation_;
  }

  // Keeps a key just made, whatever was kept.
  void replace(std::shared_ptr<const KeychainKey> key) {
    const std::lock_guard lock(mutex_);
    key_ = std::move(key);
    ++generation_;
  }

  // Moves the generation on even when no key is kept, which makes lookups already under way
  // discard their result.
  void drop() { replace(nullptr); }

  // Drops `key` unless another has been kept since.
  void dropIfKept(const std::shared_ptr<const KeychainKey>& key) {
    const std::lock_guard lock(mutex_);
    // Compares the objects, not the key material: the same key read again by another thread is a
    // different object and stays.
    if (key_ != key) return;
    key_ = nullptr;
    ++generation_;
  }

 private:
  const std::shared_ptr<Keychain> keychain_;
  mutable std::mutex mutex_;
  std::shared_ptr<const KeychainKey> key_;
  Generation generation_ = 0;
};

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::accessControlFailed(std::int32_t status) {
  KeyError e(Kind::accessControlFailed);
  e.status_ = status;
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::generationFailed(std::string reason) {
  KeyError e(Kind::generationFailed);
  e.reason_ = std::move(reason);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::signingFailed(std::string reason) {
  KeyError e(Kind::signingFailed);
  e.reason_ = std::move(reason);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::deletionFailed(std::int32_t status) {
  KeyError e(Kind::deletionFailed);
  e.status_ = status;
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::notProvisioned() {
  KeyError e(Kind::notProvisioned);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::publicKeyUnavailable() {
  KeyError e(Kind::publicKeyUnavailable);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::publicKeyMalformed() {
  KeyError e(Kind::publicKeyMalformed);
  e.describe();
  return e;
}

// Call this after the fields of the kind are set: the status and reason cases dereference their
// optionals unchecked.
void KeychainDeviceKey::KeyError::describe() {
  switch (kind_) {
    case Kind::accessControlFailed:
      description_ = "accessControlFailed(" + std::to_string(*status_) + ")";
      break;
    case Kind::generationFailed:
      description_ = "generationFailed(" + platform::text::quotedDebug(*reason_) + ")";
      break;
    case Kind::signingFailed:
      description_ = "signingFailed(" + platform::text::quotedDebug(*reason_) + ")";
      break;
    case Kind::deletionFailed:
      description_ = "deletionFailed(" + std::to_string(*status_) + ")";
      break;
    case Kind::notProvisioned:
      description_ = "notProvisioned";
      break;
    case Kind::publicKeyUnavailable:
      description_ = "publicKeyUnavailable";
      break;
    case Kind::publicKeyMalformed:
      description_ = "publicKeyMalformed";
      break;
  }
}

// kept_ has to be initialised last, because query() reads tag_ and accessGroup_ and the registry
// is asked with keychain_.
KeychainDeviceKey::KeychainDeviceKey(std::string_view tag, std::optional<std::string> accessGroup,
                                     std::shared_ptr<platform::Keychain> keychain)
    : tag_(platform::bytes(tag)),
      accessGroup_(std::move(accessGroup)),
      keychain_(std::move(keychain)),
      kept_(KeptKey::of(keychain_, query())) {}

// The base class cannot be copied, so it is built afresh; sharing kept_ gives the copy the same
// cache without going through the registry.
KeychainDeviceKey::KeychainDeviceKey(const KeychainDeviceKey& other)
    : DeviceKey(), tag_(other.tag_), accessGroup_(other.accessGroup_), keychain_(other.keychain_), kept_(other.kept_) {}

platform::KeychainQuery KeychainDeviceKey::query() const { return platform::KeychainQuery::key(tag_, accessGroup_); }

std::shared_ptr<const KeychainKey> KeychainDeviceKey::lookUp() const {
  // Taken before the keychain is read. Taken afterwards, it would let a key read before a deletion
  // pass as current.
  const auto seen = kept_->get().second;
  auto found = keychain_->copyKey(query());
  if (found.status != Keychain::success || !found.key) {
    // Only itemNotFound shows that the item is gone; after any other failure the kept key stays
    // usable.
    if (found.status == Keychain::itemNotFound) kept_->drop();
    throw KeyError::notProvisioned();
  }
  auto key = std::make_shared<const KeychainKey>(std::move(*found.key));
  kept_->keep(key, seen);
  return key;
}

std::shared_ptr<const KeychainKey> KeychainDeviceKey::current() const {
  if (auto key = kept_->get().first) return key;
  return lookUp();
}

platform::KeychainKey KeychainDeviceKey::createIfNeeded() const {
  const auto seen = kept_->get().second;
  auto found = keychain_->copyKey(query());
  if (found.status == Keychain::success && found.key) {
    // The cache gets its own copy because the found key is moved out to the caller on the next
    // line.
    kept_->keep(std::make_shared<const KeychainKey>(*found.key), seen);
    return std::move(*found.key);
  }
  if (found.status != Keychain::itemNotFound) throw KeyError::notProvisioned();
  kept_->drop();

  auto attributes = query();
  attributes.accessible = platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  auto made = keychain_->generateKey(attributes);
  if (made.status == Keychain::success && made.key) {
    // keep() with the earlier generation would do nothing here, since the drop above has already
    // moved it on.
    kept_->replace(std::make_shared<const KeychainKey>(*made.key));
    return std::move(*made.key);
  }
  // Another caller stored a key since the lookup: that one is the key.
  if (made.status == Keychain::duplicateItem) return *lookUp();
  // A success status without a key also ends here, with "unknown" as the reason.
  throw KeyError::generationFailed(made.status == Keychain::success ? "unknown" : Keychain::describe(made.status));
}

void KeychainDeviceKey::deleteKey() const {
  // Dropped on both sides of the removal: a read that overlaps it keeps
  // nothing.
  kept_->drop();
  const auto status = keychain_->remove(query());
  // Catches a reader that began after the first drop and kept the old key before the removal; one
  // still reading finds the generation changed.
  kept_->drop();
  if (status != Keychain::success && status != Keychain::itemNotFound) throw KeyError::deletionFailed(status);
}

platform::Bytes KeychainDeviceKey::publicKey() const {
  const auto key = current();
  // The X9.63 form is a format byte and two 32-byte coordinates, 65 bytes; it is parsed and
  // compressed below to the 33 bytes callers get.
  std::array<std::uint8_t, 65> external{};
  try {
    external = key->publicKey().x963Representation();
  } catch (const std::exception& error) {
    if (platform::passesThrough(error)) throw;
    throw KeyError::publicKeyUnavailable();
  }
  const auto parsed = platform::P256PublicKey::fromX963(external);
  if (!parsed) throw KeyError::publicKeyMalformed();
  const auto compressed = parsed->compressedRepresentation();
  return platform::Bytes(compressed.begin(), compressed.end());
}

// Makes at most two attempts: one with the kept key, if there is one, and one with a key freshly
// read. Only the second failure is reported as signingFailed; when the fresh read finds no key,
// notProvisioned is thrown instead.
platform::Bytes KeychainDeviceKey::sign(platform::ByteView canonical) const {
  if (const auto kept = kept_->get().first) {
    try {
      return kept->signature(canonical);
    } catch (const std::exception& error) {
      if (platform::passesThrough(error)) throw;
      // The item may have changed under the kept key: read it once more.
      kept_->dropIfKept(kept);
    }
  }
  const auto key = lookUp();
  try {
    return key->signature(canonical);
  } catch (const std::exception& error) {
    if (platform::passesThrough(error)) throw;
    const std::string reason = error.what();
    throw KeyError::signingFailed(reason.empty() ? "unknown" : reason);
  }
}

// A successful test also fills the cache through lookUp(). Only KeyError means false; any other
// exception reaches the caller.
bool KeychainDeviceKey::exists() const {
  try {
    lookUp();
    return true;
  } catch (const KeyError&) {
    return false;
  }
}

}  // namespace vesk
