/*
 * Chooses the face, weight and design of a room text and packs them into one font value. The face
 * name and the fallback weight are worked out separately from the same requested weight, so they
 * can differ where a family lacks a face.
 */
#include "VeskWidgets/RoomFont.hpp"

namespace vesk::RoomFont {

using platform::FontWeight;

// Weights below medium share the regular face. Bold gives "GolosText-Bold" but
// "JetBrainsMono-SemiBold".
std::string postScriptName(bool mono, FontWeight weight) {
  const std::string family = mono ? "JetBrainsMono" : "GolosText";
  if (weight == FontWeight::medium) return family + "-Medium";
  if (weight == FontWeight::semibold) return family + "-SemiBold";
  if (weight == FontWeight::bold || weight == FontWeight::heavy || weight == FontWeight::black) {
    return family + (mono ? "-SemiBold" : "-Bold");
  }
  return family + "-Regular";
}

std::optional<TextStyle> textStyle(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  struct Entry {
    std::string_view name;
    TextStyle style;
  };
  // Two names may share a style, as "caption2" and "eyebrow" do; the first exact match wins.
  static constexpr Entry table[] = {
      {"largeTitle", TextStyle::largeTitle}, {"title1", TextStyle::title},     {"title2", TextStyle::title2},
      {"title3", TextStyle::title3},         {"headline", TextStyle::headline}, {"body", TextStyle::body},
      {"callout", TextStyle::callout},       {"subhead", TextStyle::subheadline}, {"footnote", TextStyle::footnote},
      {"caption1", TextStyle::caption},      {"caption2", TextStyle::caption2}, {"eyebrow", TextStyle::caption2},
  };
  for (const Entry& entry : table) {
    if (entry.name == *name) return entry.style;
  }
  return std::nullopt;
}

// Regular is also the answer for a value outside the listed weights.
FontWeight appKitWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
    case FontWeight::medium:
    case FontWeight::semibold:
    case FontWeight::bold:
    case FontWeight::heavy:
    case FontWeight::black: return weight;
    case FontWeight::regular: break;
  }
  return FontWeight::regular;
}

platform::Font font(bool mono, FontWeight weight, double size, std::optional<std::string_view> textStyleName) {
  // A text style only makes the size relative to it, and desktop text does not scale.
  (void)textStyle(textStyleName);
  platform::Font f = platform::Font::custom(postScriptName(mono, weight), size);
  // Keeps the requested weight, so bold monospaced text names the semibold face yet falls back to
  // a bold system face.
  f.weight = appKitWeight(weight);
  f.design = mono ? platform::FontDesign::monospaced : platform::FontDesign::standard;
  return f;
}

}  // namespace vesk::RoomFont
