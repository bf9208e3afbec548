/*
 * Keeps two optional truth values in one small JSON file, which is the only state they have
 * between calls. Reads go through read() and Record::parse, where a file that does not decode
 * becomes an empty record. Writes and clears all go through update(), which reads the record,
 * changes one member and replaces the file, so of two overlapping updates the later write can drop
 * the other's change.
 */
#include "VeskKit/tunnel_config/provider/AdBlockFingerprintStore.hpp"

#include <exception>
#include <system_error>

#include "platform/core/AtomicFile.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/RuntimeDirectory.hpp"

namespace vesk::platform::json {

template <>
struct Coding<AdBlockFingerprintStore::Record> {
  static AdBlockFingerprintStore::Record decode(const Decoder& d) {
    const KeyedDecoder k = d.keyed();
    return {k.decodeIfPresent<bool>("confirmed"), k.decodeIfPresent<bool>("active")};
  }
  static Value encode(const AdBlockFingerprintStore::Record& record, const Encoder& e) {
    KeyedEncoder k(e);
    k.encodeIfPresent("confirmed", record.confirmed);
    k.encodeIfPresent("active", record.active);
    return k.take();
  }
};

}  // namespace vesk::platform::json

namespace vesk {

AdBlockFingerprintStore::Record AdBlockFingerprintStore::Record::parse(std::string_view contents) {
  try {
    return platform::json::decode<Record>(contents);
  } catch (const platform::json::DecodingError&) {
    // Only a decoding error becomes the empty record; anything else thrown leaves parse. An update
    // after this starts from nothing, so a damaged file is replaced by one holding just the new
    // value.
    return {};
  }
}

std::string AdBlockFingerprintStore::Record::encoded() const {
  return platform::json::encode(*this);
}

const AdBlockFingerprintStore& AdBlockFingerprintStore::shared() {
  // Never deleted, so the store stays usable while other statics are destroyed at exit. The path
  // is worked out once and kept for the life of the process.
  static const AdBlockFingerprintStore* const store = new AdBlockFingerprintStore(sharedLocation());
  return *store;
}

std::filesystem::path AdBlockFingerprintStore::sharedLocation() {
  if (const auto support = platform::applicationSupportDirectory()) {
    std::error_code error;
    std::filesystem::create_directories(*support, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error code and is_directory instead. The "app.vesk" folder is left to update(), which
    // makes it before writing.
    if (!error && std::filesystem::is_directory(*support, error)) return *support / "app.vesk" / fileName;
  }
  if (const auto runtime = platform::userRuntimeDirectory()) return *runtime / fileName;
  return {};
}

AdBlockFingerprintStore AdBlockFingerprintStore::inDirectory(const std::filesystem::path& directory) {
  return AdBlockFingerprintStore(directory / fileName);
}

AdBlockFingerprintStore::Record AdBlockFingerprintStore::read() const {
  if (fileURL_.empty()) return {};
  const std::optional<std::string> contents = platform::readFile(fileURL_);
  return contents ? Record::parse(*contents) : Record{};
}

// With {"confirmed":true} on disk, passing &Record::active and false writes
// {"confirmed":true,"active":false}; passing &Record::confirmed and nullopt next leaves
// {"active":false}.
void AdBlockFingerprintStore::update(std::optional<bool> Record::*member, std::optional<bool> value) const {
  if (fileURL_.empty()) return;
  try {
    Record record = read();
    record.*member = value;
    std::error_code ignored;
    std::filesystem::create_directories(fileURL_.parent_path(), ignored);
    platform::writeFileAtomically(fileURL_, record.encoded());
  } catch (const std::exception& error) {
    // A bare throw passes on the original exception object; "throw error" would slice it to
    // std::exception.
    if (platform::passesThrough(error)) throw;
    // The previous file stays as it was.
  }
}

void AdBlockFingerprintStore::writeConfirmed(bool value) const { update(&Record::confirmed, value); }
void AdBlockFingerprintStore::writeActive(bool value) const { update(&Record::active, value); }
void AdBlockFingerprintStore::clearConfirmed() const { update(&Record::confirmed, std::nullopt); }
void AdBlockFingerprintStore::clearActive() const { update(&Record::active, std::nullopt); }

std::optional<bool> AdBlockFingerprintStore::readConfirmed() const {
  try {
    return read().confirmed;
  } catch (const std::exception& error) {
    if (platform::passesThrough(error)) throw;
    return std::nullopt;
  }
}

std::optional<bool> AdBlockFingerprintStore::readActive() const {
  try {
    return read().active;
  } catch (const std::exception& error) {
    if (platform::passesThrough(error)) throw;
    return std::nullopt;
  }
}

}  // namespace vesk
