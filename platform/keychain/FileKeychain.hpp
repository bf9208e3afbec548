#pragma once

// The keychain in files, for a host without a session bus (a system
// service): one file per item in a folder of mode 0700, each file of mode
// 0600 and named by the SHA-256 digest of the item's address
// ("<64 hex digits>.item"), never by its texts, so no service, account or
// tag can reach another path. The files are not encrypted: the folder's
// owner, and root, can read them.
//
// Every call, read or write, takes the folder only as this user's own,
// never through a symbolic link, and narrows it to 0700 when it is wider
// (makePrivateDirectory); an item file that is not the user's or that others
// may read or write is refused, so nothing planted there is ever handed out.
//
// Every write is atomic (a temporary file renamed into place). Add, update,
// delete and key generation hold an exclusive lock (flock on "lock" in the
// folder), so two processes adding the same item get one success and one
// `duplicateItem`; a call waits for another process's lock no longer than
// its timeout and then fails with `ioFailure`. Since every write holds the
// lock, a temporary file found under it was left by a write that was killed:
// each of those calls deletes such leftovers, which may hold a secret. A file
// that cannot be read, is not an item file or holds another address than its
// name says is an I/O failure, never an absent item, and is never
// overwritten by an add; deleting its item removes it.

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/keychain/Keychain.hpp"

namespace vesk::platform {

class FileKeychain final : public Keychain {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout{10'000};

  // The keychain in `folder`, made on the first write.
  explicit FileKeychain(std::filesystem::path folder, std::chrono::milliseconds timeout = defaultTimeout);

  // Application Support's "app.vesk/keychain" ($XDG_DATA_HOME, else
  // ~/.local/share); nothing when neither can be found.
  static std::optional<std::filesystem::path> defaultFolder();

  const std::filesystem::path& folder() const { return folder_; }
  // Where the item at this address lives.
  std::filesystem::path itemPath(const KeychainQuery& query) const;

  KeychainResult add(const KeychainQuery& item, ByteView data, KeychainReturn returning) override;
  KeychainResult copyMatching(const KeychainQuery& query, KeychainReturn returning) override;
  KeychainStatus update(const KeychainQuery& query, ByteView data) override;
  KeychainStatus remove(const KeychainQuery& query) override;
  KeychainResult copyByReference(ByteView reference) override;
  KeychainKeyResult generateKey(const KeychainQuery& key) override;
  KeychainKeyResult copyKey(const KeychainQuery& key) override;

 private:
  // Takes the folder as every call does (see above): success, itemNotFound
  // when it is missing and `make` is false, else ioFailure.
  KeychainStatus enterFolder(bool make) const;
  // Deletes what killed writes left in the folder; called under the lock.
  void sweepTemporaries() const;

  std::filesystem::path folder_;
  std::chrono::milliseconds timeout_;
};

}  // namespace vesk::platform
