#include "platform/keychain/KeychainBackend.hpp"

#include <chrono>
#include <system_error>

#include "BuildSettings.hpp"
#include "platform/keychain/FileKeychain.hpp"
#include "platform/keychain/KeychainLock.hpp"
#include "platform/keychain/SecretServiceKeychain.hpp"
#include "platform/store/UserDefaults.hpp"

namespace vesk::platform {

namespace {

constexpr std::string_view secretServiceWord = "secret-service";
constexpr std::string_view filesWord = "files";

std::optional<KeychainBackend> backendNamed(std::string_view word) {
  if (word == secretServiceWord) return KeychainBackend::secretService;
  if (word == filesWord) return KeychainBackend::files;
  return std::nullopt;
}

// Answers every call with an I/O failure: the keychain of an installation
// whose backend cannot be known.
class UnreachableKeychain final : public Keychain {
 public:
  KeychainResult add(const KeychainQuery&, ByteView, KeychainReturn) override { return {ioFailure, std::nullopt}; }
  KeychainResult copyMatching(const KeychainQuery&, KeychainReturn) override { return {ioFailure, std::nullopt}; }
  KeychainStatus update(const KeychainQuery&, ByteView) override { return ioFailure; }
  KeychainStatus remove(const KeychainQuery&) override { return ioFailure; }
  KeychainResult copyByReference(ByteView) override { return {ioFailure, std::nullopt}; }
  KeychainKeyResult generateKey(const KeychainQuery&) override { return {ioFailure, std::nullopt}; }
  KeychainKeyResult copyKey(const KeychainQuery&) override { return {ioFailure, std::nullopt}; }
};

}  // namespace

std::optional<KeychainBackendSetting> KeychainBackendChoice::setting(std::string_view word) {
  if (word == "auto") return KeychainBackendSetting::automatic;
  if (const auto backend = backendNamed(word)) {
    return *backend == KeychainBackend::secretService ? KeychainBackendSetting::secretService
                                                      : KeychainBackendSetting::files;
  }
  return std::nullopt;
}

std::string_view KeychainBackendChoice::word(KeychainBackend backend) {
  return backend == KeychainBackend::secretService ? secretServiceWord : filesWord;
}

std::optional<std::filesystem::path> KeychainBackendChoice::configurationFolder() {
  const auto defaults = FileUserDefaults::defaultsDirectory();
  if (!defaults) return std::nullopt;
  return defaults->parent_path();
}

std::optional<KeychainBackend> KeychainBackendChoice::resolve(KeychainBackendSetting setting,
                                                              const std::filesystem::path& configurationFolder,
                                                              const std::function<bool()>& sessionAnswers) {
  std::error_code error;
  std::filesystem::create_directories(configurationFolder / "defaults", error);
  if (error) return std::nullopt;
  // Two processes starting at once must not record two choices. The holder
  // may spend a whole Secret Service call asking whether the session answers.
  const KeychainLock lock(configurationFolder / "keychain.lock",
                          std::chrono::steady_clock::now() + 2 * SecretServiceKeychain::defaultTimeout);
  if (!lock.held()) return std::nullopt;
  FileUserDefaults record(std::string(suiteName), configurationFolder / "defaults");
  if (const auto value = record.object(recordKey)) {
    const auto* text = value->asString();
    return text ? backendNamed(*text) : std::nullopt;
  }
  KeychainBackend chosen = KeychainBackend::files;
  switch (setting) {
    case KeychainBackendSetting::secretService: chosen = KeychainBackend::secretService; break;
    case KeychainBackendSetting::files: chosen = KeychainBackend::files; break;
    case KeychainBackendSetting::automatic:
      chosen = sessionAnswers() ? KeychainBackend::secretService : KeychainBackend::files;
      break;
  }
  if (!record.set(recordKey, std::string(word(chosen)))) return std::nullopt;
  return chosen;
}

std::shared_ptr<Keychain> KeychainBackendChoice::open(KeychainBackend backend,
                                                      const std::filesystem::path& configurationFolder) {
  if (backend == KeychainBackend::secretService) {
    return std::make_shared<SecretServiceKeychain>(configurationFolder / "keychain.lock");
  }
  const auto folder = FileKeychain::defaultFolder();
  if (!folder) return std::make_shared<UnreachableKeychain>();
  return std::make_shared<FileKeychain>(*folder);
}

const std::shared_ptr<Keychain>& Keychain::standard() {
  static const std::shared_ptr<Keychain> instance = []() -> std::shared_ptr<Keychain> {
    const auto folder = KeychainBackendChoice::configurationFolder();
    const auto setting = KeychainBackendChoice::setting(buildSettings::keychainBackend);
    if (!folder || !setting) return std::make_shared<UnreachableKeychain>();
    const auto backend = KeychainBackendChoice::resolve(*setting, *folder, [] {
      return SecretServiceKeychain::sessionAnswers();
    });
    if (!backend) return std::make_shared<UnreachableKeychain>();
    return KeychainBackendChoice::open(*backend, *folder);
  }();
  return instance;
}

}  // namespace vesk::platform
