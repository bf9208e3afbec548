#include "VeskKit/foundations/ApplicationSupportPreferencesStorage.hpp"

#include <system_error>

#include "platform/core/AtomicFile.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

std::optional<ApplicationSupportPreferencesStorage> ApplicationSupportPreferencesStorage::inApplicationSupport() {
  const std::optional<std::filesystem::path> directory = platform::applicationSupportDirectory();
  if (!directory) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*directory, error);
  if (error || !std::filesystem::is_directory(*directory, error)) return std::nullopt;
  return ApplicationSupportPreferencesStorage(*directory / directoryName / fileName);
}

std::optional<VeskPreferences> ApplicationSupportPreferencesStorage::read() const {
  std::error_code error;
  // A folder opens as a stream on this platform and reads as empty text;
  // it is a file that cannot be read, not a damaged document.
  if (!std::filesystem::is_regular_file(fileURL_, error)) return std::nullopt;
  const std::optional<std::string> contents = platform::readFile(fileURL_);
  if (!contents) return std::nullopt;
  return platform::json::decode<VeskPreferences>(*contents);
}

void ApplicationSupportPreferencesStorage::write(const VeskPreferences& preferences) const {
  if (fileURL_.has_parent_path()) std::filesystem::create_directories(fileURL_.parent_path());
  const std::string contents = platform::json::encode(preferences);
  platform::writeFileAtomically(fileURL_, contents);
}

}  // namespace vesk
