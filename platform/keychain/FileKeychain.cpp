#include "platform/keychain/FileKeychain.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AtomicFile.hpp"
#include "platform/core/PrivateDirectory.hpp"
#include "platform/keychain/KeychainItemFile.hpp"
#include "platform/keychain/KeychainLock.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk::platform {

namespace {

constexpr std::string_view itemSuffix = ".item";
constexpr std::size_t itemNameSize = 64 + itemSuffix.size();

bool isItemFileName(std::string_view name) {
  if (name.size() != itemNameSize || name.substr(64) != itemSuffix) return false;
  for (const char c : name.substr(0, 64)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct ReadOutcome {
  KeychainStatus status = Keychain::success;
  std::optional<KeychainItemRecord> record;
};

// The item file at `path`: itemNotFound when there is none, ioFailure when
// it cannot be read, is not an item file, or is not a file of this user's
// closed to everyone else. Symbolic links are not followed and only regular
// files are read, without blocking on the open.
ReadOutcome readRecord(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? Keychain::itemNotFound : Keychain::ioFailure, std::nullopt};
  struct stat info {};
  // A file someone else owns, or that others may write, may have been
  // planted; one others may read is no longer a secret.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0 || info.st_size < 0 ||
      static_cast<std::size_t>(info.st_size) > KeychainItemFile::maxSize) {
    ::close(fd);
    return {Keychain::ioFailure, std::nullopt};
  }
  SecureBytes text(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // A file that grew meanwhile is read no further than its size at the
  // open; one that shrank fails to decode.
  ::close(fd);
  if (filled != text.size()) return {Keychain::ioFailure, std::nullopt};
  auto record = KeychainItemFile::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!record) return {Keychain::ioFailure, std::nullopt};
  return {Keychain::success, std::move(record)};
}

// The record at the query's address: also ioFailure when the file there
// holds another address.
ReadOutcome readItem(const std::filesystem::path& path, const KeychainQuery& query) {
  auto outcome = readRecord(path);
  if (outcome.record && outcome.record->query.identity() != query.identity()) return {Keychain::ioFailure, std::nullopt};
  return outcome;
}

KeychainStatus writeRecord(const std::filesystem::path& path, const KeychainItemRecord& record) {
  const SecureBytes text = KeychainItemFile::encode(record);
  try {
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } catch (const std::exception&) {
    return Keychain::ioFailure;
  }
  return Keychain::success;
}

using Clock = std::chrono::steady_clock;

}  // namespace

FileKeychain::FileKeychain(std::filesystem::path folder, std::chrono::milliseconds timeout)
    : folder_(std::move(folder)), timeout_(timeout) {}

KeychainStatus FileKeychain::enterFolder(bool make) const {
  if (make) {
    std::error_code error;
    std::filesystem::create_directories(folder_.parent_path(), error);
    if (error) return ioFailure;
  } else {
    struct stat info {};
    if (::lstat(folder_.c_str(), &info) != 0) return errno == ENOENT ? itemNotFound : ioFailure;
  }
  return makePrivateDirectory(folder_) ? success : ioFailure;
}

void FileKeychain::sweepTemporaries() const {
  DIR* folder = ::opendir(folder_.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const auto target = atomicWriteTarget(entry->d_name);
    if (target && isItemFileName(*target)) ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

std::optional<std::filesystem::path> FileKeychain::defaultFolder() {
  const auto support = applicationSupportDirectory();
  if (!support) return std::nullopt;
  return *support / "app.vesk" / "keychain";
}

std::filesystem::path FileKeychain::itemPath(const KeychainQuery& query) const {
  return folder_ / (hexString(SHA256::hash(asBytes(query.identity()))) + std::string(itemSuffix));
}

KeychainResult FileKeychain::add(const KeychainQuery& item, ByteView data, KeychainReturn returning) {
  if (const auto status = checkAdd(item, data, returning); status != success) return {status, std::nullopt};
  const auto deadline = Clock::now() + timeout_;
  if (const auto status = enterFolder(true); status != success) return {status, std::nullopt};
  const KeychainLock lock(folder_ / "lock", deadline);
  if (!lock.held()) return {ioFailure, std::nullopt};
  sweepTemporaries();
  const auto path = itemPath(item);
  const auto existing = readItem(path, item);
  if (existing.status == success) return {duplicateItem, std::nullopt};
  if (existing.status != itemNotFound) return {existing.status, std::nullopt};

  auto id = KeychainReference::newID();
  if (!id) return {ioFailure, std::nullopt};
  const KeychainItemRecord record{item, *id, SecureBytes(data)};
  if (const auto status = writeRecord(path, record); status != success) return {status, std::nullopt};
  if (returning == KeychainReturn::persistentReference) return {success, SecureBytes(KeychainReference::make(*id))};
  return {success, std::nullopt};
}

KeychainResult FileKeychain::copyMatching(const KeychainQuery& query, KeychainReturn returning) {
  if (const auto status = checkCopy(query, returning); status != success) return {status, std::nullopt};
  if (const auto status = enterFolder(false); status != success) return {status, std::nullopt};
  auto found = readItem(itemPath(query), query);
  if (found.status != success) return {found.status, std::nullopt};
  if (returning == KeychainReturn::persistentReference) {
    return {success, SecureBytes(KeychainReference::make(found.record->id))};
  }
  return {success, std::move(found.record->secret)};
}

KeychainStatus FileKeychain::update(const KeychainQuery& query, ByteView data) {
  if (const auto status = checkUpdate(query, data); status != success) return status;
  const auto deadline = Clock::now() + timeout_;
  if (const auto status = enterFolder(false); status != success) return status;
  const KeychainLock lock(folder_ / "lock", deadline);
  if (!lock.held()) return ioFailure;
  sweepTemporaries();
  const auto path = itemPath(query);
  auto found = readItem(path, query);
  if (found.status != success) return found.status;
  found.record->secret = SecureBytes(data);
  return writeRecord(path, *found.record);
}

KeychainStatus FileKeychain::remove(const KeychainQuery& query) {
  if (const auto status = checkRemove(query); status != success) return status;
  const auto deadline = Clock::now() + timeout_;
  if (const auto status = enterFolder(false); status != success) return status;
  const KeychainLock lock(folder_ / "lock", deadline);
  if (!lock.held()) return ioFailure;
  // Before the item itself: a write killed before its rename leaves the
  // secret in a temporary file even when no item file exists.
  sweepTemporaries();
  if (::unlink(itemPath(query).c_str()) != 0) return errno == ENOENT ? itemNotFound : ioFailure;
  return success;
}

KeychainResult FileKeychain::copyByReference(ByteView reference) {
  const auto id = KeychainReference::id(reference);
  if (!id) return {invalidReference, std::nullopt};
  if (const auto status = enterFolder(false); status != success) return {status, std::nullopt};
  DIR* folder = ::opendir(folder_.c_str());
  if (!folder) return {errno == ENOENT ? itemNotFound : ioFailure, std::nullopt};
  KeychainResult result{itemNotFound, std::nullopt};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (!entry) {
      if (errno != 0) result = {ioFailure, std::nullopt};
      break;
    }
    if (!isItemFileName(entry->d_name)) continue;
    auto found = readRecord(folder_ / entry->d_name);
    // Items that cannot be read are some other reference's trouble.
    if (found.status != success || found.record->id != *id) continue;
    if (found.record->query.itemClass != KeychainItemClass::genericPassword) {
      result = {badParameter, std::nullopt};
    } else {
      result = {success, std::move(found.record->secret)};
    }
    break;
  }
  ::closedir(folder);
  return result;
}

KeychainKeyResult FileKeychain::generateKey(const KeychainQuery& key) {
  if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
  const auto deadline = Clock::now() + timeout_;
  if (const auto status = enterFolder(true); status != success) return {status, std::nullopt};
  const KeychainLock lock(folder_ / "lock", deadline);
  if (!lock.held()) return {ioFailure, std::nullopt};
  sweepTemporaries();
  const auto path = itemPath(key);
  const auto existing = readItem(path, key);
  if (existing.status == success) return {duplicateItem, std::nullopt};
  if (existing.status != itemNotFound) return {existing.status, std::nullopt};

  auto id = KeychainReference::newID();
  if (!id) return {ioFailure, std::nullopt};
  try {
    auto signingKey = P256SigningKey::generate();
    const KeychainItemRecord record{key, *id, signingKey.pkcs8DER()};
    if (const auto status = writeRecord(path, record); status != success) return {status, std::nullopt};
    return {success, KeychainKey(std::move(signingKey))};
  } catch (const std::exception&) {
    return {ioFailure, std::nullopt};
  }
}

KeychainKeyResult FileKeychain::copyKey(const KeychainQuery& key) {
  if (const auto status = checkKey(key); status != success) return {status, std::nullopt};
  if (const auto status = enterFolder(false); status != success) return {status, std::nullopt};
  const auto found = readItem(itemPath(key), key);
  if (found.status != success) return {found.status, std::nullopt};
  auto stored = KeychainKey::fromStoredKey(found.record->secret.view());
  if (!stored) return {ioFailure, std::nullopt};
  return {success, std::move(stored)};
}

}  // namespace vesk::platform
