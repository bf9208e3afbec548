#pragma once

// A verified country pack: connection profiles per country and a default
// for every other one, valid from `issuedAt` until `expiresAt`. Only
// CountryPackVerifier makes one from outside bytes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/country_packs/CountryPackProfile.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

struct CountryPack {
  int v = 1;
  // 0 to 2^53 - 1; a newer pack never has a lower one.
  std::int64_t serial = 0;
  // Whole seconds; `expiresAt` lies 1 s to 45 days after `issuedAt`.
  Date issuedAt;
  Date expiresAt;
  CountryPackProfile defaultProfile;
  // Keyed by two capital letters A to Z; may be empty.
  std::map<std::string, CountryPackProfile> profiles;

  // The profile stored under the code with blanks and newlines trimmed and
  // letters upper-cased, else the default profile.
  const CountryPackProfile& select(std::string_view countryCode) const;

  friend bool operator==(const CountryPack&, const CountryPack&) = default;
};

}  // namespace vesk
