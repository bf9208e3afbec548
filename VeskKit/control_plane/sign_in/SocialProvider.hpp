#pragma once

// The identity providers of the social sign-in call; the raw word is what
// the call's "provider" member carries.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class SocialProvider { apple, google };

template <>
struct EnumerationWords<SocialProvider> {
  static constexpr std::string_view typeName = "SocialProvider";
  static constexpr std::array<std::pair<SocialProvider, std::string_view>, 2> table = {{
      {SocialProvider::apple, "apple"},
      {SocialProvider::google, "google"},
  }};
};

// In declaration order.
inline constexpr const auto& allSocialProviders = enumerationCases<SocialProvider>;

// Exact, case-sensitive: "Apple" names no provider.
constexpr std::optional<SocialProvider> socialProviderFromRawValue(std::string_view word) {
  return enumerationFromWord<SocialProvider>(word);
}

}  // namespace vesk
