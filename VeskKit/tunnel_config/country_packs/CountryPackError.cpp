#include "VeskKit/tunnel_config/country_packs/CountryPackError.hpp"

#include <array>

namespace vesk {

namespace {

constexpr std::array<const char*, CountryPackError::caseCount> words = {
    "too_large",    "bad_sig_file", "unknown_kid", "bad_signature", "bad_json",     "bad_version",
    "bad_serial",   "bad_time",     "lifetime",    "bad_profile",   "bad_country",  "ladder_empty",
    "bad_wait",     "bad_front",    "bad_pack_url", "expired",      "not_yet_valid", "rollback",
};

}  // namespace

std::optional<CountryPackError> CountryPackError::fromRawValue(std::string_view word) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (word == words[i]) return CountryPackError(static_cast<Code>(i));
  }
  return std::nullopt;
}

std::string_view CountryPackError::rawValue() const { return words[static_cast<std::size_t>(code_)]; }

const char* CountryPackError::what() const noexcept { return words[static_cast<std::size_t>(code_)]; }

}  // namespace vesk
