#pragma once

// User defaults: named suites of typed settings (property-list values under
// text keys). The real suites live in property-list files under
// $XDG_CONFIG_HOME/vesk/defaults/ (else ~/.config/vesk/defaults/), one file
// per suite, shared by every process of the user.
//
// Every implementation is safe for concurrent use from several threads
// without outside locking.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/PropertyList.hpp"

namespace vesk::platform {

class UserDefaults {
 public:
  UserDefaults() = default;
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;
  virtual ~UserDefaults() = default;

  // The value stored under `key`, or nothing.
  virtual std::optional<PropertyListValue> object(std::string_view key) const = 0;

  // Stores `value` under `key` / removes `key`. This instance sees the change
  // at once; the result says whether it also reached the suite's storage
  // (false leaves the stored suite as it was).
  virtual bool set(std::string_view key, PropertyListValue value) = 0;
  virtual bool remove(std::string_view key) = 0;

  // Stores `value` under `key` (nothing removes the key) only while the
  // suite's storage still holds `expected` there (nothing: the key is
  // absent), checked and changed in one step, so a value another writer
  // stored in the meantime is never undone. True when the change was made
  // and reached the storage; false when the storage held something else
  // (then nothing changes) or could not be written.
  virtual bool compareAndSet(std::string_view key, const std::optional<PropertyListValue>& expected,
                             std::optional<PropertyListValue> value) = 0;

  // The value under `key` when it is a text; nothing for any other type.
  std::optional<std::string> string(std::string_view key) const;
  // The value under `key` when it is an array made only of texts.
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;

  // The process's standard suite, opened once: the suite named by the main
  // bundle's identifier. A process whose main bundle has no identifier keeps
  // its standard defaults in memory only.
  static const std::shared_ptr<UserDefaults>& standard();
};

// The system's preferred languages from the environment: LANGUAGE (a list
// separated by ":"), else the first set of LC_ALL, LC_MESSAGES and LANG, as
// language tags (ru_RU.UTF-8 gives ru-RU). Empty for the C and POSIX locales.
std::vector<std::string> preferredLanguagesFromEnvironment();

// A suite kept in a property-list file. Reads the file once, when opened; a
// missing, unreadable or damaged file reads as an empty suite. Only a regular
// file of at most 4 MiB is read, without ever blocking on the open.
//
// Each set, remove or compareAndSet takes an exclusive lock (flock on
// "<suite>.lock" beside the file), re-reads the file, applies just that one
// change and writes the file atomically (binary form), so writers in several
// processes never lose each other's keys. Under that lock:
// - a file that is there but cannot be read (no permission, not a regular
//   file) is never replaced: the change fails;
// - a damaged file (not a property list holding a dictionary, or too large)
//   is kept aside under a new name (see keepAside) before a fresh file that
//   holds just the change is written;
// - a change that leaves what the file holds as it is writes nothing;
// - a change that would make the file larger than 4 MiB fails.
//
// Like the platform's defaults, a suite with no "AppleLanguages" of its own
// answers that key with the environment's preferred languages.
class FileUserDefaults final : public UserDefaults {
 public:
  // The suite in defaultsDirectory().
  explicit FileUserDefaults(std::string suiteName);
  // The suite in `directory` (created on the first write).
  FileUserDefaults(std::string suiteName, std::optional<std::filesystem::path> directory);

  // $XDG_CONFIG_HOME/vesk/defaults (an absolute XDG_CONFIG_HOME only), else
  // ~/.config/vesk/defaults; nothing when neither can be found.
  static std::optional<std::filesystem::path> defaultsDirectory();

  // A name that can name a file: not empty, and without "/", "\", ".." or a
  // NUL. A suite with any other name opens no file and lives in memory only.
  static bool isUsableSuiteName(std::string_view name);

  const std::string& suiteName() const { return suiteName_; }
  // The suite's file, or nothing when the suite opens no file.
  const std::optional<std::filesystem::path>& filePath() const { return filePath_; }

  std::optional<PropertyListValue> object(std::string_view key) const override;
  bool set(std::string_view key, PropertyListValue value) override;
  bool remove(std::string_view key) override;
  bool compareAndSet(std::string_view key, const std::optional<PropertyListValue>& expected,
                     std::optional<PropertyListValue> value) override;

 private:
  struct Expectation {
    std::optional<PropertyListValue> value;
  };

  static std::optional<PropertyListValue> lookup(const PropertyListValue::Dictionary& values, const std::string& key);
  static void assign(PropertyListValue::Dictionary& values, const std::string& key,
                     std::optional<PropertyListValue> value);
  // Applies one change to the file under the suite's lock; called with
  // mutex_ held.
  bool store(const std::string& key, const std::optional<Expectation>& expected,
             std::optional<PropertyListValue> value);

  std::string suiteName_;
  std::optional<std::filesystem::path> filePath_;
  std::optional<std::filesystem::path> lockPath_;
  mutable std::mutex mutex_;
  PropertyListValue::Dictionary values_;
};

}  // namespace vesk::platform
