/*
 * Builds web addresses by joining the configured origin, the language segment chosen by
 * webLocale() and a fixed path, then parsing the joined text as a URL.
 */
#include "VeskKit/foundations/VeskLegalLinks.hpp"

#include <string>

namespace vesk {

std::string_view VeskLegalLinks::webLocale(std::string_view languageTag) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The size test comes first, so a tag of zero or one character is never indexed past its end.
  if (languageTag.size() >= 2 && lower(languageTag[0]) == 'r' && lower(languageTag[1]) == 'u') return "ru";
  return "en";
}

std::optional<platform::URL> VeskLegalLinks::url(VeskLegalDocument document, std::string_view languageTag) {
  return platform::URL::parse(std::string(baseURL) + "/" + std::string(webLocale(languageTag)) + "/legal/" +
                              std::string(slug(document)));
}

std::optional<platform::URL> VeskLegalLinks::webAccountDevicesURL(std::string_view languageTag) {
  return platform::URL::parse(std::string(baseURL) + "/" + std::string(webLocale(languageTag)) + "/account/devices");
}

}  // namespace vesk
