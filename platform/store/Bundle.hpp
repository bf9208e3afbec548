#pragma once

// A bundle: a resource directory holding Info.plist and language folders
// "<lang>.lproj" with string tables ("<table>.strings", property lists of key
// to text). A language folder opened on its own is a bundle too; its tables
// sit at its top.
//
// Bundles never change once opened and are safe to use from several threads.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/PropertyList.hpp"

namespace vesk::platform {

class Bundle {
 public:
  // The bundle at `directory`; null when it is not a directory.
  static std::shared_ptr<const Bundle> open(const std::filesystem::path& directory);

  // The process's main bundle, found once through the VESK_BUNDLE environment
  // variable. When that is unset or names no directory, the main bundle is an
  // empty one: no identifier, no resources, every lookup misses.
  static const std::shared_ptr<const Bundle>& main();

  // The system's preferred languages: "AppleLanguages" of the standard
  // defaults when it is a non-empty array of texts, else the environment's.
  static std::vector<std::string> preferredLanguages();

  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // Empty for the empty main bundle.
  const std::filesystem::path& bundlePath() const { return path_; }
  const PropertyListValue::Dictionary& infoDictionary() const { return info_; }
  // CFBundleIdentifier and CFBundleDevelopmentRegion of Info.plist.
  std::optional<std::string> identifier() const;
  std::optional<std::string> developmentRegion() const;

  // The path of "<name>.<type>" at the bundle's top when it exists. A name
  // or type holding "/", "\" or "..", or an empty name, finds nothing, so a
  // name that comes from outside never reaches beyond the bundle.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

  // The languages of the bundle's language folders, sorted ("Base" left out).
  const std::vector<std::string>& localizations() const { return localizations_; }

  // The localization chosen for `preferred` languages: the first of them that
  // one of the localizations matches (the same tag, a shorter form of it, or
  // the same language), else the development region; empty when there is
  // neither. The no-argument form uses preferredLanguages().
  std::vector<std::string> preferredLocalizations(const std::vector<std::string>& preferred) const;
  std::vector<std::string> preferredLocalizations() const;

  // The entry `key` of the string table `table`: looked up in the folder of
  // the first preferred localization, then at the bundle's top. Nothing when
  // neither table has it (or it is not a text).
  std::optional<std::string> localizedString(std::string_view key, std::string_view table = "Localizable") const;

 private:
  explicit Bundle(std::filesystem::path path);

  const PropertyListValue::Dictionary& stringTable(const std::filesystem::path& file) const;

  std::filesystem::path path_;
  PropertyListValue::Dictionary info_;
  std::vector<std::string> localizations_;
  mutable std::mutex tablesMutex_;
  mutable std::map<std::filesystem::path, PropertyListValue::Dictionary> tables_;
};

}  // namespace vesk::platform
