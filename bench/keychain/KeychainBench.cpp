// Keychain add, copy and delete of one generic password, each beside its
// floor in the same run:
// - the Secret Service keychain against libsecret's own password calls
//   (secret_password_storev_sync, _lookupv_sync, _clearv_sync) on the same
//   daemon, with as many attributes and a secret of the same size;
// - the file keychain against a bare program doing the same work: an add
//   takes the lock file, looks for the item, writes a temporary file,
//   flushes it, renames it over the item and flushes the folder; a copy
//   reads the item file; a delete takes the lock and unlinks the item.
//
// The Secret Service pairs need a session bus with an unlocked keyring and
// are skipped without one; run them in a throw-away keyring, repeated and
// interleaved since the daemon's own disk writes vary from one moment to
// the next:
//   sh tests/support/with-test-keyring.sh build/bench/vesk_keychain_bench
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// An add on the Secret Service is a search and a create where libsecret's
// store is a create alone (replacing whatever is there): the Secret Service
// has no create that fails on an existing item, so the search stays.
//
// Each benchmark runs the keychain's operation and its floor's in every
// iteration, in turn first, so both meet the same moment of a shared
// machine; whatever puts the item in place for a copy or a delete, or takes
// it away after an add, is left out of the timing. The counters give both
// means and "rate_vs_floor", the keychain's rate as a fraction of the
// floor's (the floor's time over the keychain's).

#include <benchmark/benchmark.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace {

using vesk::platform::asBytes;
using vesk::platform::FileKeychain;
using vesk::platform::Keychain;
using vesk::platform::KeychainQuery;
using vesk::platform::KeychainReturn;
using vesk::platform::SecretServiceKeychain;
using Clock = std::chrono::steady_clock;

// A session token's size.
const std::string secret(96, 's');

const KeychainQuery& query() {
  static const KeychainQuery instance = KeychainQuery::genericPassword("app.vesk.bench", "bench");
  return instance;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the Secret Service pairs can run; otherwise the benchmark is
// marked skipped and its loop does not run.
bool needsSession(benchmark::State& state) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address && SecretServiceKeychain::sessionAnswers()) return true;
  state.SkipWithError("needs a session bus with an unlocked keyring (tests/support/with-test-keyring.sh)");
  return false;
}

// The keychain the Secret Service benchmarks share, connected once. Its
// connection is never torn down, but the folder of its lock file is removed
// at exit.
SecretServiceKeychain& secretService() {
  static const vesk::testing::TemporaryDirectory dir;
  static SecretServiceKeychain* const keychain = new SecretServiceKeychain(dir.path() / "keychain.lock");
  return *keychain;
}

// libsecret's password calls with the keychain's attributes under a schema
// of their own.
const SecretSchema& passwordSchema() {
  static const SecretSchema instance = [] {
    SecretSchema s{};
    s.name = "app.vesk.KeychainBench";
    s.flags = SECRET_SCHEMA_NONE;
    const char* names[] = {"class", "service", "account", "tag", "has-group", "group", "ref", "accessible"};
    std::size_t i = 0;
    for (const char* name : names) s.attributes[i++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return instance;
}

struct PasswordAttributes {
  PasswordAttributes() : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("class"), const_cast<char*>("generic-password"));
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>("app.vesk.bench"));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>("bench"));
    g_hash_table_insert(table, const_cast<char*>("tag"), const_cast<char*>(""));
    g_hash_table_insert(table, const_cast<char*>("has-group"), const_cast<char*>("no"));
    g_hash_table_insert(table, const_cast<char*>("group"), const_cast<char*>(""));
  }
  PasswordAttributes(const PasswordAttributes&) = delete;
  PasswordAttributes& operator=(const PasswordAttributes&) = delete;
  ~PasswordAttributes() { g_hash_table_unref(table); }

  // The attributes an item is stored with: the address, the reference and
  // the accessibility, as the keychain stores them.
  GHashTable* stored() {
    GHashTable* copy = g_hash_table_new(g_str_hash, g_str_equal);
    GHashTableIter it;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, table);
    while (g_hash_table_iter_next(&it, &name, &value)) g_hash_table_insert(copy, name, value);
    g_hash_table_insert(copy, const_cast<char*>("ref"), const_cast<char*>("00112233445566778899aabbccddeeff"));
    g_hash_table_insert(copy, const_cast<char*>("accessible"), const_cast<char*>("after-first-unlock-this-device-only"));
    return copy;
  }

  GHashTable* table;
};

bool passwordStore(PasswordAttributes& attributes) {
  GHashTable* stored = attributes.stored();
  GError* error = nullptr;
  const bool done = secret_password_storev_sync(&passwordSchema(), stored, SECRET_COLLECTION_DEFAULT, "Vesk bench",
                                                secret.c_str(), nullptr, &error);
  g_hash_table_unref(stored);
  if (error) g_error_free(error);
  return done;
}

bool passwordClear(PasswordAttributes& attributes) {
  GError* error = nullptr;
  const bool done = secret_password_clearv_sync(&passwordSchema(), attributes.table, nullptr, &error);
  if (error) g_error_free(error);
  return done;
}

// The bare program's folder: a lock file and one item file, written with
// as many bytes as the keychain's item file holds.
class BareFolder {
 public:
  BareFolder()
      : folder_(dir_.path() / "keychain"),
        lock_(folder_ / "lock"),
        item_(folder_ / "item"),
        temporary_(folder_ / ".item.tmp") {
    ::mkdir(folder_.c_str(), 0700);
    // The keychain's own item file, for its size.
    FileKeychain keychain(dir_.path() / "sized");
    keychain.add(query(), asBytes(secret), KeychainReturn::nothing);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "sized")) {
      if (entry.path().extension() == ".item") contents_.assign(entry.file_size(), 'x');
    }
  }

  bool add() {
    const int lock = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return false;
    bool done = false;
    const int existing = ::open(item_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing >= 0) {
      ::close(existing);
    } else if (const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
      done = ::write(fd, contents_.data(), contents_.size()) == static_cast<ssize_t>(contents_.size()) &&
             ::fsync(fd) == 0;
      ::close(fd);
      done = done && ::rename(temporary_.c_str(), item_.c_str()) == 0;
      const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      done = done && folder >= 0 && ::fsync(folder) == 0;
      if (folder >= 0) ::close(folder);
    }
    ::close(lock);
    return done;
  }

  bool copy() {
    const int fd = ::open(item_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool done = ::fstat(fd, &info) == 0;
    std::string read(static_cast<std::size_t>(info.st_size), '\0');
    done = done && ::read(fd, read.data(), read.size()) == static_cast<ssize_t>(read.size());
    ::close(fd);
    benchmark::DoNotOptimize(read);
    return done;
  }

  bool remove() {
    const int lock = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return false;
    const bool done = ::unlink(item_.c_str()) == 0;
    ::close(lock);
    return done;
  }

 private:
  vesk::testing::TemporaryDirectory dir_;
  std::filesystem::path folder_;
  std::filesystem::path lock_;
  std::filesystem::path item_;
  std::filesystem::path temporary_;
  std::string contents_;
};

// One operation's time, or nothing when it (or putting things back after
// it) failed.
using Timed = std::optional<double>;

template <typename Operation>
Timed timed(Operation&& operation) {
  const auto start = Clock::now();
  const bool done = operation();
  const double seconds = secondsSince(start);
  return done ? Timed(seconds) : std::nullopt;
}

// Runs `keychainStep` and `floorStep` once in every iteration, in turn
// first; the iteration's time is both together.
template <typename KeychainStep, typename FloorStep>
void runBesideFloor(benchmark::State& state, KeychainStep&& keychainStep, FloorStep&& floorStep) {
  double keychainTotal = 0;
  double floorTotal = 0;
  bool keychainFirst = true;
  for (auto _ : state) {
    Timed keychain;
    Timed floor;
    if (keychainFirst) {
      keychain = keychainStep();
      floor = floorStep();
    } else {
      floor = floorStep();
      keychain = keychainStep();
    }
    keychainFirst = !keychainFirst;
    if (!keychain || !floor) {
      state.SkipWithError("an operation failed");
      break;
    }
    keychainTotal += *keychain;
    floorTotal += *floor;
    state.SetIterationTime(*keychain + *floor);
  }
  const auto iterations = static_cast<double>(state.iterations());
  if (iterations == 0 || keychainTotal == 0) return;
  state.counters["keychain_us"] = keychainTotal / iterations * 1e6;
  state.counters["floor_us"] = floorTotal / iterations * 1e6;
  state.counters["rate_vs_floor"] = floorTotal / keychainTotal;
}

// Add, beside secret_password_storev_sync.
void BM_SecretServiceAdd(benchmark::State& state) {
  if (!needsSession(state)) return;
  auto& keychain = secretService();
  PasswordAttributes attributes;
  keychain.remove(query());
  passwordClear(attributes);
  runBesideFloor(
      state,
      [&] {
        const auto added =
            timed([&] { return keychain.add(query(), asBytes(secret), KeychainReturn::nothing).status == Keychain::success; });
        return keychain.remove(query()) == Keychain::success ? added : std::nullopt;
      },
      [&] {
        const auto stored = timed([&] { return passwordStore(attributes); });
        return passwordClear(attributes) ? stored : std::nullopt;
      });
}
BENCHMARK(BM_SecretServiceAdd)->UseManualTime();

// Copy of the data, beside secret_password_lookupv_sync.
void BM_SecretServiceCopy(benchmark::State& state) {
  if (!needsSession(state)) return;
  auto& keychain = secretService();
  PasswordAttributes attributes;
  keychain.remove(query());
  passwordClear(attributes);
  keychain.add(query(), asBytes(secret), KeychainReturn::nothing);
  passwordStore(attributes);
  runBesideFloor(
      state, [&] { return timed([&] { return keychain.copyMatching(query(), KeychainReturn::data).value.has_value(); }); },
      [&] {
        return timed([&] {
          GError* error = nullptr;
          gchar* found = secret_password_lookupv_sync(&passwordSchema(), attributes.table, nullptr, &error);
          if (error) g_error_free(error);
          const bool done = found != nullptr;
          secret_password_free(found);
          return done;
        });
      });
  keychain.remove(query());
  passwordClear(attributes);
}
BENCHMARK(BM_SecretServiceCopy)->UseManualTime();

// Delete, beside secret_password_clearv_sync.
void BM_SecretServiceDelete(benchmark::State& state) {
  if (!needsSession(state)) return;
  auto& keychain = secretService();
  PasswordAttributes attributes;
  keychain.remove(query());
  passwordClear(attributes);
  runBesideFloor(
      state,
      [&]() -> Timed {
        if (keychain.add(query(), asBytes(secret), KeychainReturn::nothing).status != Keychain::success) return std::nullopt;
        return timed([&] { return keychain.remove(query()) == Keychain::success; });
      },
      [&]() -> Timed {
        if (!passwordStore(attributes)) return std::nullopt;
        return timed([&] { return passwordClear(attributes); });
      });
}
BENCHMARK(BM_SecretServiceDelete)->UseManualTime();

void BM_FileKeychainAdd(benchmark::State& state) {
  const vesk::testing::TemporaryDirectory dir;
  FileKeychain keychain(dir.path() / "keychain");
  BareFolder bare;
  runBesideFloor(
      state,
      [&] {
        const auto added =
            timed([&] { return keychain.add(query(), asBytes(secret), KeychainReturn::nothing).status == Keychain::success; });
        return keychain.remove(query()) == Keychain::success ? added : std::nullopt;
      },
      [&] {
        const auto added = timed([&] { return bare.add(); });
        return bare.remove() ? added : std::nullopt;
      });
}
BENCHMARK(BM_FileKeychainAdd)->UseManualTime();

void BM_FileKeychainCopy(benchmark::State& state) {
  const vesk::testing::TemporaryDirectory dir;
  FileKeychain keychain(dir.path() / "keychain");
  BareFolder bare;
  keychain.add(query(), asBytes(secret), KeychainReturn::nothing);
  bare.add();
  runBesideFloor(
      state, [&] { return timed([&] { return keychain.copyMatching(query(), KeychainReturn::data).value.has_value(); }); },
      [&] { return timed([&] { return bare.copy(); }); });
}
BENCHMARK(BM_FileKeychainCopy)->UseManualTime();

void BM_FileKeychainDelete(benchmark::State& state) {
  const vesk::testing::TemporaryDirectory dir;
  FileKeychain keychain(dir.path() / "keychain");
  BareFolder bare;
  runBesideFloor(
      state,
      [&]() -> Timed {
        if (keychain.add(query(), asBytes(secret), KeychainReturn::nothing).status != Keychain::success) return std::nullopt;
        return timed([&] { return keychain.remove(query()) == Keychain::success; });
      },
      [&]() -> Timed {
        if (!bare.add()) return std::nullopt;
        return timed([&] { return bare.remove(); });
      });
}
BENCHMARK(BM_FileKeychainDelete)->UseManualTime();

}  // namespace
