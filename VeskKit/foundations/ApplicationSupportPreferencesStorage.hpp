#pragma once

// The preferences as the JSON file "preferences.v1.json" in the folder
// "app.vesk" of the user's Application Support directory (on this platform
// $XDG_DATA_HOME, else ~/.local/share). The file is replaced atomically on
// every write, so a reader sees the old or the new document whole.
//
// What stands at the path is only ever read when it is a regular file of at
// most maxFileSize bytes, without blocking on the open (a FIFO or a device
// there is a file that cannot be read). A write never replaces a file that is
// there but cannot be read, and keeps a document that cannot be read at all
// aside under a new name (see platform::keepAside) before it writes.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/foundations/VeskPreferencesStorage.hpp"

namespace vesk {

class ApplicationSupportPreferencesStorage : public VeskPreferencesStorage {
 public:
  static constexpr std::string_view directoryName = "app.vesk";
  static constexpr std::string_view fileName = "preferences.v1.json";
  static constexpr std::size_t maxFileSize = std::size_t{4} << 20;

  // The storage in the Application Support directory that `environment`
  // (variable name to value) names, which is made here when missing; nothing
  // when it cannot be found or made. The "app.vesk" folder is made only by
  // the first write.
  static std::optional<ApplicationSupportPreferencesStorage> inApplicationSupport(
      const std::map<std::string, std::string>& environment);

  // A storage over any file.
  explicit ApplicationSupportPreferencesStorage(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

  const std::filesystem::path& fileURL() const { return fileURL_; }

  // Nothing when the file cannot be read for any reason (missing, not
  // permitted, a folder, FIFO or device in its place, larger than
  // maxFileSize); throws the decoder's error when it is not JSON or its top
  // level is not an object. Members that cannot be read take their defaults.
  std::optional<VeskPreferences> read() const override;

  // Makes the folder when needed, encodes and replaces the file atomically.
  // Throws std::filesystem::filesystem_error, leaving the file as it is, when
  // a file there cannot be read (no permission, not a regular file) or the
  // document would be larger than maxFileSize; a document there that read()
  // would refuse (or one larger than maxFileSize) is first kept aside. Throws
  // the encoder's error.
  void write(const VeskPreferences& preferences) const override;

 private:
  std::filesystem::path fileURL_;
};

}  // namespace vesk
