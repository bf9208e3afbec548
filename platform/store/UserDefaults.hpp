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
// missing or unreadable file reads as an empty suite and stays on disk as it
// is until a set or remove replaces it. Each set or remove takes an exclusive
// lock (flock on "<suite>.lock" beside the file), re-reads the file, applies
// just that one change and writes the file atomically (binary form), so
// writers in several processes never lose each other's keys.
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

 private:
  bool change(std::string_view key, std::optional<PropertyListValue> value);

  std::string suiteName_;
  std::optional<std::filesystem::path> filePath_;
  std::optional<std::filesystem::path> lockPath_;
  mutable std::mutex mutex_;
  PropertyListValue::Dictionary values_;
};

}  // namespace vesk::platform
