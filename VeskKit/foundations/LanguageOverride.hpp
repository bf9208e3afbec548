#pragma once

// The in-app choice of interface language: a language code such as "ru", or
// none to follow the system. The choice lives in the standard user defaults
// under "vesk.languageOverride" (a text; absent means none). It picks the
// bundle every text lookup uses and the locale every formatter uses.
//
// Assignments come from one thread at a time, and observers are told on the
// thread that assigns. The readers (bundle, locale, formattingLocale) may run
// on several threads at once between assignments: views ask for the bundle
// while they lay out and draw.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <unicode/locid.h>

#include "platform/core/Observation.hpp"
#include "platform/store/Bundle.hpp"
#include "platform/store/UserDefaults.hpp"

namespace vesk {

class LanguageOverride {
 public:
  enum class Member { code };

  static constexpr const char* storageKey = "vesk.languageOverride";

  // The process-wide instance on the standard defaults and the main bundle,
  // made once on first use (safe when several threads ask at once).
  static const std::shared_ptr<LanguageOverride>& shared();

  // Reads the stored code. Making an instance never stores the text it read
  // again (that would change nothing, or undo what another process stored
  // since the defaults were opened); a stored value that is not a text reads
  // as none and is removed, but only while the defaults still hold that very
  // value (a compare-and-set), so a reader such as the widget never undoes
  // another writer.
  explicit LanguageOverride(std::shared_ptr<platform::UserDefaults> defaults);
  LanguageOverride(std::shared_ptr<platform::UserDefaults> defaults,
                   std::shared_ptr<const platform::Bundle> mainBundle);
  LanguageOverride(const LanguageOverride&) = delete;
  LanguageOverride& operator=(const LanguageOverride&) = delete;

  const std::optional<std::string>& code() const { return code_; }

  // Observers are told only when the text changes; the value goes to the
  // defaults every time (a code as text, none as removal of the key), which
  // write nothing when they already hold it.
  void setCode(std::optional<std::string> code);

  // Assigns without writing: the stored key keeps its earlier value, so the
  // next instance made from the same defaults reads that, not the pin.
  void pinInMemory(std::optional<std::string> code);

  // The main bundle's language folder for `code`, else for the first of
  // "AppleLanguages" in the defaults. The main bundle itself when there is no
  // language, or no folder for it. The language is used unchanged: en-US
  // looks only for en-US.lproj.
  std::shared_ptr<const platform::Bundle> bundle() const;

  // The locale named by `code`, else by the first of "AppleLanguages", else
  // the current default locale. Any identifier is taken as it is.
  icu::Locale locale() const;

  // `system` with its language (and script) replaced by `code`, or by the main
  // bundle's first preferred localization when there is no code, keeping the
  // region, hour cycle, calendar and every other choice of `system`. `system`
  // unchanged when there is neither, or the language names no language.
  icu::Locale formattingLocale(const icu::Locale& system) const;

  [[nodiscard]] platform::Observation observe(Member member, std::function<void()> onChange) {
    return observers_.observe(member, std::move(onChange));
  }

 private:
  std::optional<std::string> firstAppleLanguage() const;

  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<const platform::Bundle> mainBundle_;
  bool persists_ = true;
  std::optional<std::string> code_;
  platform::ObserverRegistry<Member> observers_;
  mutable std::mutex languageBundlesMutex_;
  mutable std::map<std::string, std::shared_ptr<const platform::Bundle>> languageBundles_;  // guarded
};

}  // namespace vesk
