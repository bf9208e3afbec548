#include "VeskKit/tunnel_config/country_packs/CountryPackStore.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VeskKit/tunnel_config/country_packs/CountryPackError.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/core/PrivateDirectory.hpp"
#include "platform/core/Text.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"
#include "platform/net/SecureRandom.hpp"

namespace vesk {

namespace {

namespace fs = std::filesystem;
using platform::ByteView;
using platform::Bytes;

constexpr const char* currentName = "current";
constexpr std::string_view temporaryPrefix = ".tmp-";
constexpr std::string_view packPrefix = "pack-";
// "current" holds 64 digits and a line feed; blanks around them are allowed,
// a file this long is not a generation id.
constexpr std::size_t maxCurrentBytes = 1024;

[[noreturn]] void throwPOSIX(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

// A random (version 4) UUID in its 36-character upper-case text form.
std::string randomUUID() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::SecureRandom::fill(bytes)) {
    // Only the name of a temporary file depends on it, and O_EXCL refuses a
    // name already taken.
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0F]);
  }
  return text;
}

bool isGenerationID(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string generationID(ByteView pack, ByteView signature) {
  Bytes joined;
  joined.reserve(pack.size() + 1 + signature.size());
  joined.insert(joined.end(), pack.begin(), pack.end());
  joined.push_back(0);
  joined.insert(joined.end(), signature.begin(), signature.end());
  std::string id;
  for (const std::string& digits : platform::hexDigits(platform::SHA256::hash(joined))) id += digits;
  return id;
}

void prepareDirectory(const fs::path& dir) {
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path());
  errno = 0;
  if (!platform::makePrivateDirectory(dir)) throwPOSIX("makePrivateDirectory", dir, errno != 0 ? errno : EPERM);
}

}  // namespace

CountryPackStore::CountryPackStore(fs::path directory, std::int64_t builtinSerial, Now now)
    : CountryPackStore(std::move(directory), builtinSerial, std::move(now),
                       CountryPackVerifier(CountryPackVerifier::productionKeys())) {}

CountryPackStore::CountryPackStore(fs::path directory, std::int64_t builtinSerial, Now now,
                                   CountryPackVerifier verifier)
    : dir_(std::move(directory)), verifier_(std::move(verifier)), builtin_(builtinSerial), now_(std::move(now)) {
  prepareDirectory(dir_);
  load();
}

fs::path CountryPackStore::packPath(const std::string& id) const {
  return dir_ / (std::string(packPrefix) + id + ".json");
}

fs::path CountryPackStore::signaturePath(const std::string& id) const {
  return dir_ / (std::string(packPrefix) + id + ".json.sig");
}

void CountryPackStore::load() {
  const std::lock_guard lock(mutex_);
  gen_.clear();
  pack_.reset();
  floor_ = 0;

  // Only regular files are read, each no longer than the verifier accepts:
  // a longer one could not pass anyway.
  const std::optional<std::string> current = platform::readFile(dir_ / currentName, maxCurrentBytes);
  if (!current) return;
  // An invalid UTF-8 byte is neither blank nor a digit, so trimming the raw
  // bytes decides as decoding first would.
  const std::string id = platform::text::trimmingWhitespaceAndNewlines(*current);
  if (!isGenerationID(id)) return;
  const std::optional<std::string> pack = platform::readFile(packPath(id), CountryPackVerifier::maxPackBytes);
  if (!pack) return;
  const std::optional<std::string> signature =
      platform::readFile(signaturePath(id), CountryPackVerifier::maxSignatureFileBytes);
  if (!signature) return;

  try {
    CountryPack verified = verifier_.verify(platform::asBytes(*pack), platform::asBytes(*signature), builtin_, now_());
    gen_ = id;
    floor_ = verified.serial;
    pack_ = std::move(verified);
    removeStaleFiles(id);
  } catch (const CountryPackError& error) {
    if (error.code() != CountryPackError::expired && error.code() != CountryPackError::notYetValid) return;
    // The signature was verified before the time checks: the serial of a
    // pack outside its window still bars older packs.
    try {
      floor_ = CountryPackVerifier::parsePack(platform::asBytes(*pack)).serial;
    } catch (const CountryPackError&) {
    }
  }
}

CountryPack CountryPackStore::offer(ByteView pack, ByteView signature) {
  const std::lock_guard lock(mutex_);
  const Date now = now_();
  CountryPack verified = verifier_.verify(pack, signature, std::max(builtin_, floor_), now);
  std::string id = generationID(pack, signature);
  if (id != gen_) commit(id, pack, signature);
  gen_ = std::move(id);
  floor_ = verified.serial;
  pack_ = verified;
  return verified;
}

void CountryPackStore::commit(const std::string& id, ByteView pack, ByteView signature) {
  writeDurably(packPath(id).filename(), pack);
  if (crashAt_) crashAt_("pack");
  writeDurably(signaturePath(id).filename(), signature);
  if (crashAt_) crashAt_("sig");
  writeDurably(currentName, platform::asBytes(id + "\n"));
  if (crashAt_) crashAt_("current");
  removeStaleFiles(id);
}

void CountryPackStore::writeDurably(const std::string& name, ByteView contents) const {
  const fs::path temporary = dir_ / (std::string(temporaryPrefix) + randomUUID());
  const fs::path target = dir_ / name;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throwPOSIX("open", temporary, errno);

  const auto abandon = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    throwPOSIX(what, temporary, error);
  };
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) abandon("write");
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon("fsync");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwPOSIX("close", temporary, error);
  }

  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwPOSIX("rename", target, error);
  }

  // The rename is durable only once the directory itself is flushed.
  const int dirFD = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFD < 0) throwPOSIX("open", dir_, errno);
  if (::fsync(dirFD) != 0) {
    const int error = errno;
    ::close(dirFD);
    throwPOSIX("fsync", dir_, error);
  }
  ::close(dirFD);
}

void CountryPackStore::removeStaleFiles(const std::string& keep) const {
  const std::string keepPack = packPath(keep).filename();
  const std::string keepSignature = signaturePath(keep).filename();
  std::error_code error;
  for (fs::directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename();
    const bool stale = name.starts_with(temporaryPrefix) ||
                       (name.starts_with(packPrefix) && name != keepPack && name != keepSignature);
    if (stale) ::unlink(it->path().c_str());
  }
}

std::optional<CountryPack> CountryPackStore::current() const {
  const std::lock_guard lock(mutex_);
  if (!pack_ || !(now_() < pack_->expiresAt)) return std::nullopt;
  return pack_;
}

std::optional<CountryPackProfile> CountryPackStore::profile(std::string_view countryCode) const {
  const std::optional<CountryPack> pack = current();
  if (!pack) return std::nullopt;
  return pack->select(countryCode);
}

void CountryPackStore::setCrashAt(CrashHook hook) {
  const std::lock_guard lock(mutex_);
  crashAt_ = std::move(hook);
}

}  // namespace vesk
