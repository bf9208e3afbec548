#pragma once

// Which keychain an installation uses. Items in one backend are invisible
// to the other, so the choice is made once, at the first use by any process
// of the user, recorded, and from then on every process (the app and its
// tunnel provider alike) opens the recorded backend, whatever the setting
// or the session says.
//
// The setting (the VESK_KEYCHAIN_BACKEND build setting) is "secret-service",
// "files" or "auto": the Secret Service when the session bus and a Secret
// Service with a default collection answer at that first use, else files. The record is the text
// under "backend" in the user-defaults suite "app.vesk.keychain" (in
// $XDG_CONFIG_HOME/vesk/defaults/, else ~/.config/vesk/defaults/); writing
// "secret-service" or "files" there before the first use overrides the
// setting. The choice is made under the per-user lock file
// "$XDG_CONFIG_HOME/vesk/keychain.lock", which also guards the Secret
// Service's adds.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/keychain/Keychain.hpp"

namespace vesk::platform {

enum class KeychainBackend { secretService, files };
enum class KeychainBackendSetting { secretService, files, automatic };

struct KeychainBackendChoice {
  KeychainBackendChoice() = delete;

  static constexpr std::string_view suiteName = "app.vesk.keychain";
  static constexpr std::string_view recordKey = "backend";

  // "secret-service", "files", "auto"; nothing for any other text.
  static std::optional<KeychainBackendSetting> setting(std::string_view word);
  // "secret-service", "files".
  static std::string_view word(KeychainBackend backend);

  // The user's configuration folder: $XDG_CONFIG_HOME/vesk (an absolute
  // XDG_CONFIG_HOME only), else ~/.config/vesk; nothing when neither can be
  // found.
  static std::optional<std::filesystem::path> configurationFolder();

  // The backend recorded in `configurationFolder`; when none is recorded,
  // the one the setting gives (asking `sessionAnswers` for "auto"), which
  // is then recorded. Nothing when the record holds an unknown word or the
  // choice cannot be recorded: the installation's items are then out of
  // reach rather than looked for in the wrong place.
  static std::optional<KeychainBackend> resolve(KeychainBackendSetting setting,
                                                const std::filesystem::path& configurationFolder,
                                                const std::function<bool()>& sessionAnswers);

  // The keychain of that backend for this user: the Secret Service guarded
  // by the lock file in `configurationFolder`, or the files in
  // FileKeychain::defaultFolder().
  static std::shared_ptr<Keychain> open(KeychainBackend backend, const std::filesystem::path& configurationFolder);
};

}  // namespace vesk::platform
