#pragma once

// The rooms' two font families, Golos Text and JetBrains Mono, named by
// PostScript face, and the names of the text styles a room text is set
// relative to.

#include <optional>
#include <string>
#include <string_view>

#include "platform/draw/Font.hpp"

namespace vesk::RoomFont {

// The platform's dynamic-type text styles a size can be relative to. Desktop
// text does not scale with them (the factor is 1), so fonts carry none.
enum class TextStyle {
  largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2
};

// "GolosText-…" or "JetBrainsMono-…"; the monospaced family has no bold
// face, so bold and heavier take its semibold face.
std::string postScriptName(bool mono, platform::FontWeight weight);

// The platform style a room's style name stands for, case-sensitive
// ("title1", "subhead", "caption1", "eyebrow", …); absent or unknown gives
// none.
std::optional<TextStyle> textStyle(std::optional<std::string_view> name);

// The weight the system face takes when the named face is missing: the one of
// the same name, regular for any other.
platform::FontWeight appKitWeight(platform::FontWeight weight);

// The font of a room text: the named face at `size` (relative to the text
// style when the name maps to one, which on the desktop keeps the size),
// falling back to the system face of the same weight and design.
platform::Font font(bool mono, platform::FontWeight weight, double size,
                    std::optional<std::string_view> textStyleName = std::nullopt);

}  // namespace vesk::RoomFont
