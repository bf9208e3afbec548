#pragma once

// The preferences as the JSON file "preferences.v1.json" in the folder
// "app.vesk" of the user's Application Support directory (on this platform
// $XDG_DATA_HOME, else ~/.local/share). The file is replaced atomically on
// every write, so a reader sees the old or the new document whole.

#include <filesystem>
#include <optional>
#include <string_view>

#include "VeskKit/foundations/VeskPreferencesStorage.hpp"

namespace vesk {

class ApplicationSupportPreferencesStorage : public VeskPreferencesStorage {
 public:
  static constexpr std::string_view directoryName = "app.vesk";
  static constexpr std::string_view fileName = "preferences.v1.json";

  // The storage in the user's Application Support directory, which is made
  // here when missing; nothing when it cannot be found or made. The
  // "app.vesk" folder is made only by the first write.
  static std::optional<ApplicationSupportPreferencesStorage> inApplicationSupport();

  // A storage over any file.
  explicit ApplicationSupportPreferencesStorage(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // Nothing when the file cannot be read for any reason (missing, not
  // permitted, a folder in its place); throws the decoder's error when it is
  // not JSON or its top level is not an object. Members that cannot be read
  // take their defaults.
  std::optional<VeskPreferences> read() const override;

  // Makes the folder when needed, encodes and replaces the file atomically.
  // Throws std::filesystem::filesystem_error or the encoder's error.
  void write(const VeskPreferences& preferences) const override;

 private:
  std::filesystem::path fileURL_;
};

}  // namespace vesk
