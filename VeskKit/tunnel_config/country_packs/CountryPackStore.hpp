#pragma once

// Keeps the newest accepted country pack in a directory of its own and in
// memory, and answers which profile applies to a country. Each offered pack
// is verified, refused when older than what the store has accepted (or than
// the lowest serial it was built with), and, when new, committed durably:
// the pack file, then the signature file, then "current", which names them;
// each written to a temporary file, flushed and renamed into place, so an
// interruption at any point leaves the previous pack current on disk.
// Creation reloads and re-verifies what was committed before.
//
// The directory (mode 0700) holds:
//   "current"                  the generation id and a line feed
//   "pack-<id>.json"           the pack's bytes exactly as offered
//   "pack-<id>.json.sig"       the signature file's bytes exactly as offered
//   ".tmp-<digits>"            a file being written
// where the generation id is the lower-case hexadecimal SHA-256 of the pack,
// one zero byte and the signature file. Every file is created with mode 0600.
//
// Offers take turns (file writes included); the state in memory has a lock
// of its own, held only to read or swap it, so current() never waits for a
// verification or a flush. Every operation may be called from any thread.
// The time function is called with the state lock held.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/country_packs/CountryPack.hpp"
#include "VeskKit/tunnel_config/country_packs/CountryPackVerifier.hpp"
#include "platform/core/Date.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

class CountryPackStore {
 public:
  using Now = std::function<Date()>;
  // Called after each commit step with "pack", "sig" or "current"; whatever
  // it throws ends the commit there and comes out of offer.
  using CrashHook = std::function<void(const std::string& step)>;

  // Creates the directory (with its parents) when nothing exists at its
  // path, or takes the one there only as the user's own, not through a
  // symbolic link, narrowed to 0700 (makePrivateDirectory); then loads the
  // current pack, verified with the production keys against `builtinSerial`
  // and `now()`. Throws std::filesystem::filesystem_error when the directory
  // cannot be created or had so. Unreadable, malformed or refused files
  // leave the store empty and are not deleted.
  CountryPackStore(std::filesystem::path directory, std::int64_t builtinSerial, Now now);
  // The same with the keys of `verifier` in place of the production keys.
  CountryPackStore(std::filesystem::path directory, std::int64_t builtinSerial, Now now,
                   CountryPackVerifier verifier);
  CountryPackStore(const CountryPackStore&) = delete;
  CountryPackStore& operator=(const CountryPackStore&) = delete;

  // Verifies the pair against the larger of the built-in serial and the last
  // serial accepted or found on disk (an equal serial passes) and the time
  // now, commits it unless it is the very pair already current, and makes it
  // current. Throws CountryPackError from verification, with nothing
  // changed; or the file system's error (std::filesystem::filesystem_error)
  // or the hook's from the commit, with the state in memory unchanged.
  CountryPack offer(platform::ByteView pack, platform::ByteView signature);

  // The current pack; nothing when there is none or `now()` has reached its
  // expiry (an expired pack stays on disk and still bars older serials).
  std::optional<CountryPack> current() const;

  // The profile current() gives for the code (trimmed and upper-cased, else
  // its default); nothing when current() is nothing.
  std::optional<CountryPackProfile> profile(std::string_view countryCode) const;

  // For tests: a hook the commit calls after each of its three steps.
  void setCrashAt(CrashHook hook);

  const std::filesystem::path& directory() const { return dir_; }

 private:
  void load();
  void commit(const std::string& id, platform::ByteView pack, platform::ByteView signature);
  void writeDurably(const std::string& name, platform::ByteView contents) const;
  // Deletes ".tmp-" files and every "pack-" file but those of `keep`.
  void removeStaleFiles(const std::string& keep) const;
  std::filesystem::path packPath(const std::string& id) const;
  std::filesystem::path signaturePath(const std::string& id) const;

  const std::filesystem::path dir_;
  const CountryPackVerifier verifier_;
  const std::int64_t builtin_;
  const Now now_;

  // Taken before mutex_, never after it.
  std::mutex commitMutex_;
  CrashHook crashAt_;  // guarded by commitMutex_

  mutable std::mutex mutex_;
  std::string gen_;
  std::optional<CountryPack> pack_;
  std::int64_t floor_ = 0;
};

}  // namespace vesk
