#pragma once

// The colours the widget's rooms, flags and glyphs are drawn with. Each of
// the seven palette colours is made once and resolves itself at draw time
// from the appearance and the process-wide theme, picking one of the four
// token sets. The accent fill stands for the user's accent in the widget.

#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskKit/foundations/VeskThemeMode.hpp"
#include "VeskKit/foundations/VeskTokens.hpp"
#include "platform/draw/Color.hpp"

namespace vesk::RoomPalette {

// Made on first use, the same colour object ever after; safe from any thread.
const platform::Color& surface();
const platform::Color& hairline();
const platform::Color& fg();
const platform::Color& fg2();
const platform::Color& fg3();
const platform::Color& argon();
const platform::Color& green();

// A colour whose provider owns copies of the four tokens and applies the
// selection rule (selectToken) each time it is resolved.
platform::Color dynamicColor(const VeskTokens::VeskColor& dark, const VeskTokens::VeskColor& light,
                             const VeskTokens::VeskColor& midnight, const VeskTokens::VeskColor& sand);

bool isDark(platform::Appearance appearance);

// `blue` is the dynamic argon; the other accents are the Dark set's fills
// in every appearance and theme, made anew on each call.
platform::Color accentFill(VeskAccent accent);

// The process-wide theme, `system` until set. The widget never sets it, so
// its colours follow the appearance alone; hosts and tests may.
VeskThemeMode theme();
void setTheme(VeskThemeMode theme);

// The selection rule: midnight only replaces dark and sand only replaces
// light; the theme never forces an appearance.
const VeskTokens::VeskColor& selectToken(bool dark, VeskThemeMode theme, const VeskTokens::VeskColor& darkToken,
                                         const VeskTokens::VeskColor& lightToken,
                                         const VeskTokens::VeskColor& midnightToken,
                                         const VeskTokens::VeskColor& sandToken);

platform::RGBA rgba(const VeskTokens::VeskColor& token);

}  // namespace vesk::RoomPalette
