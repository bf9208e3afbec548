#pragma once

// Addresses of the legal documents and of the account's device page on the
// service's web site, in one of its two languages: Russian for a Russian
// interface language, English for every other. Nothing here opens them.

#include <optional>
#include <string_view>

#include "BuildSettings.hpp"
#include "VeskKit/foundations/VeskLegalDocument.hpp"
#include "platform/core/URL.hpp"

namespace vesk {

struct VeskLegalLinks {
  VeskLegalLinks() = delete;

  // The web site's origin (scheme and host, no trailing slash), fixed when
  // the project is configured.
  static constexpr std::string_view baseURL = buildSettings::webOrigin;

  // "ru" when the tag, lower-cased, begins with "ru" (ru, RU, ru-RU, ru_UA,
  // also rup); "en" for every other tag, the empty one included.
  static std::string_view webLocale(std::string_view languageTag);

  // <origin>/<webLocale>/legal/<slug>; nothing only if that fails to parse,
  // which a valid origin never causes.
  static std::optional<platform::URL> url(VeskLegalDocument document, std::string_view languageTag);

  // <origin>/<webLocale>/account/devices.
  static std::optional<platform::URL> webAccountDevicesURL(std::string_view languageTag);
};

}  // namespace vesk
