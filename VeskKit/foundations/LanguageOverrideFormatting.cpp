#include "VeskKit/foundations/LanguageOverride.hpp"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>

// The formatting locale, in a file of its own: it is the one part of the
// override that needs ICU's formatting library, which a program that only
// looks texts up (the widget host) then never loads.

namespace vesk {

namespace {

std::string keywordValue(const icu::Locale& locale, const char* keyword) {
  UErrorCode status = U_ZERO_ERROR;
  std::string value = locale.getKeywordValue<std::string>(keyword, status);
  return U_SUCCESS(status) ? value : std::string();
}

// The hour cycle the locale uses, spelled as its "hours" keyword value.
std::string hourCycle(const icu::Locale& locale) {
  if (std::string explicitValue = keywordValue(locale, "hours"); !explicitValue.empty()) return explicitValue;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return {};
  const UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
  if (U_FAILURE(status)) return {};
  switch (cycle) {
    case UDAT_HOUR_CYCLE_11: return "h11";
    case UDAT_HOUR_CYCLE_12: return "h12";
    case UDAT_HOUR_CYCLE_23: return "h23";
    case UDAT_HOUR_CYCLE_24: return "h24";
  }
  return {};
}

// The calendar the locale uses, as its "calendar" keyword value.
std::string calendarType(const icu::Locale& locale) {
  if (std::string explicitValue = keywordValue(locale, "calendar"); !explicitValue.empty()) return explicitValue;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_FAILURE(status) || !calendar) return {};
  return calendar->getType();
}

}  // namespace

icu::Locale LanguageOverride::formattingLocale(const icu::Locale& system) const {
  std::optional<std::string> language = code_;
  if (!language) {
    const auto preferred = mainBundle_->preferredLocalizations();
    if (!preferred.empty()) language = preferred.front();
  }
  if (!language) return system;
  const icu::Locale parsed(language->c_str());
  if (parsed.isBogus() || *parsed.getLanguage() == '\0') return system;

  std::string base = parsed.getLanguage();
  if (*parsed.getScript() != '\0') base += std::string("_") + parsed.getScript();
  const std::string name = system.getName();
  const std::size_t at = name.find('@');
  const std::string keywords = at == std::string::npos ? std::string() : name.substr(at + 1);
  icu::Locale result(base.c_str(), system.getCountry(), system.getVariant(),
                     keywords.empty() ? nullptr : keywords.c_str());

  // The language's own defaults must not leak into the user's regional
  // choices: pin the system's hour cycle and calendar explicitly.
  UErrorCode status = U_ZERO_ERROR;
  if (const std::string cycle = hourCycle(system); !cycle.empty()) result.setKeywordValue("hours", cycle.c_str(), status);
  status = U_ZERO_ERROR;
  if (const std::string calendar = calendarType(system); !calendar.empty()) {
    result.setKeywordValue("calendar", calendar.c_str(), status);
  }
  return result;
}

}  // namespace vesk
