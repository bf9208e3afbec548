#include "VeskKit/foundations/ApplicationSupportPreferencesStorage.hpp"

#include <system_error>

#include "platform/core/AtomicFile.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

std::optional<ApplicationSupportPreferencesStorage> ApplicationSupportPreferencesStorage::inApplicationSupport(
    const std::map<std::string, std::string>& environment) {
  const std::optional<std::filesystem::path> directory = platform::applicationSupportDirectory(environment);
  if (!directory) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*directory, error);
  if (error || !std::filesystem::is_directory(*directory, error)) return std::nullopt;
  return ApplicationSupportPreferencesStorage(*directory / directoryName / fileName);
}

std::optional<VeskPreferences> ApplicationSupportPreferencesStorage::read() const {
  const auto contents = platform::readRegularFile(fileURL_, maxFileSize);
  if (!contents) return std::nullopt;
  return platform::json::decode<VeskPreferences>(*contents);
}

void ApplicationSupportPreferencesStorage::write(const VeskPreferences& preferences) const {
  if (fileURL_.has_parent_path()) std::filesystem::create_directories(fileURL_.parent_path());
  const std::string contents = platform::json::encode(preferences);
  if (contents.size() > maxFileSize) {
    throw std::filesystem::filesystem_error("preferences too large to store", fileURL_,
                                            std::make_error_code(std::errc::file_too_large));
  }

  // What the write would replace: nothing, a document, a damaged document,
  // or something that cannot be read and so must not be replaced.
  bool damaged = false;
  if (const auto current = platform::readRegularFile(fileURL_, maxFileSize)) {
    try {
      platform::json::decode<VeskPreferences>(*current);
    } catch (const std::exception&) {
      damaged = true;
    }
  } else {
    switch (current.error()) {
      case platform::FileReadFailure::missing: break;
      case platform::FileReadFailure::tooLarge: damaged = true; break;
      case platform::FileReadFailure::notRegularFile:
      case platform::FileReadFailure::unreadable:
        throw std::filesystem::filesystem_error("preferences file cannot be read, so it is not replaced", fileURL_,
                                                std::make_error_code(std::errc::io_error));
    }
  }
  if (damaged) platform::keepAside(fileURL_);
  platform::writeFileAtomically(fileURL_, contents);
}

}  // namespace vesk
