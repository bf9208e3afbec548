#include "VeskKit/tunnel_config/country_packs/CountryPack.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

const CountryPackProfile& CountryPack::select(std::string_view countryCode) const {
  const std::string code = platform::text::uppercased(platform::text::trimmingWhitespaceAndNewlines(countryCode));
  const auto found = profiles.find(code);
  return found == profiles.end() ? defaultProfile : found->second;
}

}  // namespace vesk
