#include "platform/store/Bundle.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/core/AtomicFile.hpp"
#include "platform/store/UserDefaults.hpp"

namespace vesk::platform {

namespace {

bool isSafeComponent(std::string_view text) {
  return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         text.find("..") == std::string_view::npos;
}

std::optional<PropertyListValue::Dictionary> readDictionary(const std::filesystem::path& path) {
  const auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return parsePropertyListDictionary(*bytes);
}

std::optional<std::string> infoString(const PropertyListValue::Dictionary& info, const char* key) {
  const auto it = info.find(key);
  if (it == info.end() || !it->second.asString()) return std::nullopt;
  return *it->second.asString();
}

// Lower case with "_" as "-", so en_US, en-us and en-US compare equal.
std::string normalizedTag(std::string_view tag) {
  std::string out(tag);
  for (char& c : out) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string primaryLanguage(const std::string& normalized) { return normalized.substr(0, normalized.find('-')); }

}  // namespace

Bundle::Bundle(std::filesystem::path path) : path_(std::move(path)) {
  if (path_.empty()) return;
  if (auto info = readDictionary(path_ / "Info.plist")) info_ = std::move(*info);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    if (!entry.is_directory(error) || entry.path().extension() != ".lproj") continue;
    std::string language = entry.path().stem().string();
    if (!language.empty() && language != "Base") localizations_.push_back(std::move(language));
  }
  std::sort(localizations_.begin(), localizations_.end());
}

std::shared_ptr<const Bundle> Bundle::open(const std::filesystem::path& directory) {
  std::error_code error;
  if (directory.empty() || !std::filesystem::is_directory(directory, error)) return nullptr;
  return std::shared_ptr<const Bundle>(new Bundle(directory));
}

const std::shared_ptr<const Bundle>& Bundle::main() {
  static const std::shared_ptr<const Bundle> instance = [] {
    const char* path = std::getenv("VESK_BUNDLE");
    std::shared_ptr<const Bundle> found = path && *path ? open(path) : nullptr;
    return found ? found : std::shared_ptr<const Bundle>(new Bundle(std::filesystem::path()));
  }();
  return instance;
}

std::vector<std::string> Bundle::preferredLanguages() {
  if (auto stored = UserDefaults::standard()->stringArray("AppleLanguages"); stored && !stored->empty()) {
    return *stored;
  }
  return preferredLanguagesFromEnvironment();
}

std::optional<std::string> Bundle::identifier() const { return infoString(info_, "CFBundleIdentifier"); }

std::optional<std::string> Bundle::developmentRegion() const {
  return infoString(info_, "CFBundleDevelopmentRegion");
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type) const {
  if (path_.empty() || name.empty() || !isSafeComponent(name) || !isSafeComponent(type)) return std::nullopt;
  std::string file(name);
  if (!type.empty()) file += "." + std::string(type);
  std::filesystem::path candidate = path_ / file;
  std::error_code error;
  if (!std::filesystem::exists(candidate, error)) return std::nullopt;
  return candidate;
}

std::vector<std::string> Bundle::preferredLocalizations(const std::vector<std::string>& preferred) const {
  for (const std::string& language : preferred) {
    std::string wanted = normalizedTag(language);
    if (wanted.empty()) continue;
    // The tag itself, then ever shorter forms of it: zh-Hant-TW, zh-Hant, zh.
    for (std::string shorter = wanted; !shorter.empty();) {
      for (const std::string& have : localizations_) {
        if (normalizedTag(have) == shorter) return {have};
      }
      const std::size_t dash = shorter.rfind('-');
      shorter = dash == std::string::npos ? std::string() : shorter.substr(0, dash);
    }
    for (const std::string& have : localizations_) {
      if (primaryLanguage(normalizedTag(have)) == primaryLanguage(wanted)) return {have};
    }
  }
  if (auto region = developmentRegion(); region && !region->empty()) return {*region};
  return {};
}

std::vector<std::string> Bundle::preferredLocalizations() const {
  return preferredLocalizations(preferredLanguages());
}

const PropertyListValue::Dictionary& Bundle::stringTable(const std::filesystem::path& file) const {
  std::lock_guard lock(tablesMutex_);
  auto it = tables_.find(file);
  if (it == tables_.end()) {
    it = tables_.emplace(file, readDictionary(file).value_or(PropertyListValue::Dictionary{})).first;
  }
  return it->second;
}

std::optional<std::string> Bundle::localizedString(std::string_view key, std::string_view table) const {
  if (path_.empty() || table.empty() || !isSafeComponent(table)) return std::nullopt;
  const std::string fileName = std::string(table) + ".strings";
  std::vector<std::filesystem::path> files;
  const auto chosen = preferredLocalizations();
  if (!chosen.empty()) {
    if (auto folder = pathForResource(chosen.front(), "lproj")) files.push_back(*folder / fileName);
  }
  files.push_back(path_ / fileName);
  for (const auto& file : files) {
    const auto& entries = stringTable(file);
    if (const auto it = entries.find(std::string(key)); it != entries.end() && it->second.asString()) {
      return *it->second.asString();
    }
  }
  return std::nullopt;
}

}  // namespace vesk::platform
