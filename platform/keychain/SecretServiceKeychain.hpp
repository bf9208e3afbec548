#pragma once

// The keychain in the desktop session's Secret Service (the user's login
// keyring, encrypted at rest), reached through libsecret on the session bus.
// Items live in the default collection. Their attributes hold only the
// address (class, service, account, tag in hex, access group), the
// persistent-reference id and the recorded accessibility; the data is the
// item's secret and travels over the bus encrypted. The Secret Service
// keeps attributes as unsalted hashes, so nothing secret ever goes into one.
//
// The first call of each process connects and checks once that the default
// collection exists and is unlocked (it never prompts); until a connection
// succeeds every call fails with `ioFailure`, and a call that fails on the
// bus drops the connection so the next call makes a new one. Every call
// gives up after the timeout (a hung daemon would block a plain call for
// close to a minute) and then fails with `ioFailure`.
//
// The Secret Service has no add that fails when the item exists: add and
// key generation search and create under an exclusive lock on a per-user
// lock file, which every process of the installation shares; waiting for it
// counts against the call's timeout. Calls of one instance are serialised.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/keychain/Keychain.hpp"

namespace vesk::platform {

class SecretServiceKeychain final : public Keychain {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout{10'000};

  // `lockFile`: the per-user lock file (made when missing).
  explicit SecretServiceKeychain(std::filesystem::path lockFile,
                                 std::chrono::milliseconds timeout = defaultTimeout);
  ~SecretServiceKeychain() override;

  // Whether the session bus answers and a Secret Service with a default
  // collection (locked or not) answers on it, within `timeout`. A session
  // bus is looked for only where DBUS_SESSION_BUS_ADDRESS or
  // $XDG_RUNTIME_DIR/bus says; none is ever started.
  static bool sessionAnswers(std::chrono::milliseconds timeout = defaultTimeout);

  KeychainResult add(const KeychainQuery& item, ByteView data, KeychainReturn returning) override;
  KeychainResult copyMatching(const KeychainQuery& query, KeychainReturn returning) override;
  KeychainStatus update(const KeychainQuery& query, ByteView data) override;
  KeychainStatus remove(const KeychainQuery& query) override;
  KeychainResult copyByReference(ByteView reference) override;
  KeychainKeyResult generateKey(const KeychainQuery& key) override;
  KeychainKeyResult copyKey(const KeychainQuery& key) override;

  // The schema name the items carry ("xdg:schema").
  static constexpr const char* schemaName = "app.vesk.Keychain";

 private:
  struct Connection;
  class Call;

  // The connection, made when there is none; nothing when it cannot be made
  // now. Called with mutex_ held.
  Connection* connect(const Call& call);
  // Forgets the connection after a failed call, so the next makes a new one.
  void disconnect();
  // Creates `item` holding `data` unless an item already has its address,
  // searching and creating under the shared lock file; `id` is then the new
  // item's persistent-reference id.
  KeychainStatus createUnique(const KeychainQuery& item, ByteView data, Bytes& id);

  std::filesystem::path lockFile_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace vesk::platform
