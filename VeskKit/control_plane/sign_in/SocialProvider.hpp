#pragma once

// The identity providers of the social sign-in call; the raw word is what
// the call's "provider" member carries.

#include <array>
#include <optional>
#include <string_view>

namespace vesk {

enum class SocialProvider { apple, google };

// In declaration order.
inline constexpr std::array<SocialProvider, 2> allSocialProviders = {SocialProvider::apple, SocialProvider::google};

constexpr std::string_view rawValue(SocialProvider provider) {
  switch (provider) {
    case SocialProvider::apple: return "apple";
    case SocialProvider::google: return "google";
  }
  return "apple";
}

// Exact, case-sensitive: "Apple" names no provider.
constexpr std::optional<SocialProvider> socialProviderFromRawValue(std::string_view word) {
  for (const SocialProvider provider : allSocialProviders) {
    if (rawValue(provider) == word) return provider;
  }
  return std::nullopt;
}

}  // namespace vesk
