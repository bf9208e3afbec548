/*
 * Builds drawable colours from the colour tokens and the current theme. A palette accessor makes
 * its colour once through dynamicColor; the provider inside then runs theme, isDark, selectToken
 * and rgba each time it is resolved. A call to setTheme therefore changes what existing colour
 * objects resolve to, with no rebuilding. The theme is the only state that changes after setup,
 * and it is read and written under one mutex.
 */
#include "VeskWidgets/RoomPalette.hpp"

#include <memory>
#include <mutex>

namespace vesk::RoomPalette {
namespace {

struct ThemeRecord {
  std::mutex lock;
  VeskThemeMode value = VeskThemeMode::system;
};

ThemeRecord& themeRecord() {
  static ThemeRecord* record = new ThemeRecord();  // lives until the process ends, drawn from any thread
  return *record;
}

}  // namespace

VeskThemeMode theme() {
  ThemeRecord& record = themeRecord();
  std::lock_guard guard(record.lock);
  return record.value;
}

void setTheme(VeskThemeMode value) {
  ThemeRecord& record = themeRecord();
  std::lock_guard guard(record.lock);
  record.value = value;
}

bool isDark(platform::Appearance appearance) { return appearance == platform::Appearance::dark; }

// The result refers to one of the four token arguments, so it must not outlive them. The provider
// in dynamicColor turns it into an RGBA value before returning.
const VeskTokens::VeskColor& selectToken(bool dark, VeskThemeMode mode, const VeskTokens::VeskColor& darkToken,
                                         const VeskTokens::VeskColor& lightToken,
                                         const VeskTokens::VeskColor& midnightToken,
                                         const VeskTokens::VeskColor& sandToken) {
  // Midnight in a light appearance falls through to the light token, and sand in a dark one to the
  // dark token.
  if (mode == VeskThemeMode::midnight && dark) return midnightToken;
  if (mode == VeskThemeMode::sand && !dark) return sandToken;
  return dark ? darkToken : lightToken;
}

platform::RGBA rgba(const VeskTokens::VeskColor& token) {
  // The three channels are scaled down, so 51 becomes 0.2, while alpha passes through unscaled.
  return {token.r / 255.0, token.g / 255.0, token.b / 255.0, token.a};
}

platform::Color dynamicColor(const VeskTokens::VeskColor& dark, const VeskTokens::VeskColor& light,
                             const VeskTokens::VeskColor& midnight, const VeskTokens::VeskColor& sand) {
  auto provider = std::make_shared<const platform::Color::Provider>(
      [dark, light, midnight, sand](platform::Appearance appearance) {
        // The theme is read here and not captured, as a captured value would freeze the colour at
        // the theme it was made under.
        return rgba(selectToken(isDark(appearance), theme(), dark, light, midnight, sand));
      });
  return platform::Color::provided(std::move(provider));
}

// The name must exist in all four token sets, or the expansion does not compile.
#define VESK_PALETTE_COLOR(name)                                                                          \
  const platform::Color& name() {                                                                         \
    static const platform::Color color = dynamicColor(VeskTokens::Dark::name, VeskTokens::Light::name,    \
                                                      VeskTokens::Midnight::name, VeskTokens::Sand::name); \
    return color;                                                                                         \
  }

VESK_PALETTE_COLOR(surface)
VESK_PALETTE_COLOR(hairline)
VESK_PALETTE_COLOR(fg)
VESK_PALETTE_COLOR(fg2)
VESK_PALETTE_COLOR(fg3)
VESK_PALETTE_COLOR(argon)
VESK_PALETTE_COLOR(green)

#undef VESK_PALETTE_COLOR

platform::Color accentFill(VeskAccent accent) {
  const auto fixed = [](const VeskTokens::VeskColor& token) {
    const platform::RGBA value = rgba(token);
    return platform::Color::srgb(value.red, value.green, value.blue, value.alpha);
  };
  switch (accent) {
    case VeskAccent::blue: return argon();
    case VeskAccent::indigo: return fixed(VeskTokens::Dark::accentIndigoFill);
    case VeskAccent::teal: return fixed(VeskTokens::Dark::accentTealFill);
    case VeskAccent::green: return fixed(VeskTokens::Dark::accentGreenFill);
    case VeskAccent::amber: return fixed(VeskTokens::Dark::accentAmberFill);
    case VeskAccent::pink: return fixed(VeskTokens::Dark::accentPinkFill);
  }
  // Reached by a value that no case lists, which gets the same colour as blue.
  return argon();
}

}  // namespace vesk::RoomPalette
