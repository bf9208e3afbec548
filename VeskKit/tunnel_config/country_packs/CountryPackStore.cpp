#include "VeskKit/tunnel_config/country_packs/CountryPackStore.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "VeskKit/tunnel_config/country_packs/CountryPackError.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/core/PrivateDirectory.hpp"
#include "platform/core/Text.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"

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
  // Offers take turns over the files; readers wait only for the swap below,
  // never for a signature check or a flush.
  const std::lock_guard commitLock(commitMutex_);
  std::int64_t floor = 0;
  std::string gen;
  Date now;
  {
    const std::lock_guard lock(mutex_);
    floor = std::max(builtin_, floor_);
    gen = gen_;
    now = now_();
  }
  CountryPack verified = verifier_.verify(pack, signature, floor, now);
  std::string id = generationID(pack, signature);
  if (id != gen) commit(id, pack, signature);
  const std::lock_guard lock(mutex_);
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
  // The folder flush is required: the next offer's floor and the next
  // load build on what this commit left.
  platform::writeFileAtomically(dir_ / name,
                                std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()),
                                {std::string(temporaryPrefix), true});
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
  const std::lock_guard lock(commitMutex_);
  crashAt_ = std::move(hook);
}

}  // namespace vesk
