#pragma once

// Two ad-block values the app keeps between launches, "confirmed" and
// "active", in the small JSON file "adblock-fingerprint.json":
//   {"confirmed":true,"active":false}
// each member left out when absent. A file that cannot be read, is not such
// an object, or holds either member as anything but a truth value or null
// reads as holding neither; other members are ignored.
//
// Nothing here reports a failure: a write that fails leaves the previous
// file as it was, and a read that fails reads as holding neither value. Only
// what passes through (platform::passesThrough: a std::bad_alloc, a
// programming error) is thrown, as it was thrown. There is no lock and no
// cache; each call reads and rewrites the whole file, so callers serialise
// their writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

class AdBlockFingerprintStore {
 public:
  static constexpr std::string_view fileName = "adblock-fingerprint.json";

  // What the file holds.
  struct Record {
    std::optional<bool> confirmed;
    std::optional<bool> active;

    // The file's contents as read; the empty record for anything unreadable.
    static Record parse(std::string_view contents);
    // Compact JSON, absent values left out.
    std::string encoded() const;

    friend bool operator==(const Record&, const Record&) = default;
  };

  // The store of "app.vesk/adblock-fingerprint.json" in the user's
  // Application Support folder; made once, on first use.
  static const AdBlockFingerprintStore& shared();

  // Where `shared` keeps its file, worked out anew: in "app.vesk" in
  // Application Support, which is made here when missing; when that cannot
  // be had, directly in userRuntimeDirectory(), a folder only the user may
  // enter (never the shared temporary folder, where another user could read
  // or plant the file). Empty when neither can be had, and a store over an
  // empty path reads nothing and writes nothing.
  static std::filesystem::path sharedLocation();

  explicit AdBlockFingerprintStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}
  // The store of fileName in `directory`.
  static AdBlockFingerprintStore inDirectory(const std::filesystem::path& directory);

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // Each write or clear reads the record, replaces its one value (a clear
  // makes it absent, leaving the file in place), makes the folder when
  // missing and writes the file atomically.
  void writeConfirmed(bool value) const;
  void writeActive(bool value) const;
  void clearConfirmed() const;
  void clearActive() const;

  std::optional<bool> readConfirmed() const;
  std::optional<bool> readActive() const;

 private:
  Record read() const;
  void update(std::optional<bool> Record::*member, std::optional<bool> value) const;

  std::filesystem::path fileURL_;
};

}  // namespace vesk
