/*
 * Keeps one optional language code in step with the user defaults and derives a bundle and a
 * locale from it. Construction reads the stored code; setCode changes it, tells observers and then
 * writes it back. bundle() and locale() resolve the language afresh on each call, so they follow a
 * new code at once.
 */
#include "VeskKit/foundations/LanguageOverride.hpp"

#include <memory>

namespace vesk {

const std::shared_ptr<LanguageOverride>& LanguageOverride::shared() {
  static const std::shared_ptr<LanguageOverride> instance =
      std::make_shared<LanguageOverride>(platform::UserDefaults::standard(), platform::Bundle::main());
  return instance;
}

LanguageOverride::LanguageOverride(std::shared_ptr<platform::UserDefaults> defaults)
    : LanguageOverride(std::move(defaults), platform::Bundle::main()) {}

LanguageOverride::LanguageOverride(std::shared_ptr<platform::UserDefaults> defaults,
                                   std::shared_ptr<const platform::Bundle> mainBundle)
    : defaults_(std::move(defaults)), mainBundle_(std::move(mainBundle)) {
  const std::optional<platform::PropertyListValue> stored = defaults_->object(storageKey);
  if (stored && stored->asString()) {
    // Assigned directly instead of through setCode, so loading neither notifies nor writes.
    code_ = *stored->asString();
  } else if (stored) {
    defaults_->compareAndSet(storageKey, stored, std::nullopt);
  }
}

void LanguageOverride::setCode(std::optional<std::string> code) {
  if (code_ != code) {
    code_ = std::move(code);
    // Observers run before the defaults are written, so one that reads the stored key here still
    // sees the earlier value.
    observers_.notify(Member::code);
  }
  if (!persists_) return;
  if (code_) {
    defaults_->set(storageKey, *code_);
  } else {
    defaults_->remove(storageKey);
  }
}

void LanguageOverride::pinInMemory(std::optional<std::string> code) {
  // The flag is down for the whole of setCode, observers included, and goes up again so that later
  // assignments persist.
  persists_ = false;
  setCode(std::move(code));
  persists_ = true;
}

std::optional<std::string> LanguageOverride::firstAppleLanguage() const {
  const auto languages = defaults_->stringArray("AppleLanguages");
  if (!languages || languages->empty()) return std::nullopt;
  return languages->front();
}

std::shared_ptr<const platform::Bundle> LanguageOverride::bundle() const {
  const std::optional<std::string> language = code_ ? code_ : firstAppleLanguage();
  if (!language) return mainBundle_;
  // Unsafe names (with "/", "\" or "..") find no folder here.
  const auto folder = mainBundle_->pathForResource(*language, "lproj");
  if (!folder) return mainBundle_;
  // Readers on several threads share the map, so lookup, opening and insertion happen under one
  // lock.
  std::lock_guard lock(languageBundlesMutex_);
  auto& cached = languageBundles_[folder->string()];
  // A failed open leaves a null entry, so the next call tries again and this one falls back to the
  // main bundle.
  if (!cached) cached = platform::Bundle::open(*folder);
  return cached ? cached : mainBundle_;
}

icu::Locale LanguageOverride::locale() const {
  const std::optional<std::string> identifier = code_ ? code_ : firstAppleLanguage();
  if (!identifier) return icu::Locale::getDefault();
  return icu::Locale(identifier->c_str());
}

}  // namespace vesk
