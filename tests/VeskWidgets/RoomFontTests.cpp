/*
 * Covers the three lookups behind a room's font: weight to face name, style name to text style,
 * and the two combined in a font. The first argument of the face and font functions chooses
 * between the text family and the monospaced one.
 */
#include "VeskWidgets/RoomFont.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::FontWeight;
using RoomFont::TextStyle;

TEST(RoomFont, PostScriptNamesByFamilyAndWeight) {
  struct Case {
    FontWeight weight;
    const char* text;
    const char* mono;
  };
  // Weights below regular use the Regular face. At the heavy end the families part: the text
  // family goes up to Bold, while the monospaced one stops at SemiBold.
  const Case cases[] = {
      {FontWeight::ultraLight, "GolosText-Regular", "JetBrainsMono-Regular"},
      {FontWeight::thin, "GolosText-Regular", "JetBrainsMono-Regular"},
      {FontWeight::light, "GolosText-Regular", "JetBrainsMono-Regular"},
      {FontWeight::regular, "GolosText-Regular", "JetBrainsMono-Regular"},
      {FontWeight::medium, "GolosText-Medium", "JetBrainsMono-Medium"},
      {FontWeight::semibold, "GolosText-SemiBold", "JetBrainsMono-SemiBold"},
      {FontWeight::bold, "GolosText-Bold", "JetBrainsMono-SemiBold"},
      {FontWeight::heavy, "GolosText-Bold", "JetBrainsMono-SemiBold"},
      {FontWeight::black, "GolosText-Bold", "JetBrainsMono-SemiBold"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomFont::postScriptName(false, c.weight), c.text);
    EXPECT_EQ(RoomFont::postScriptName(true, c.weight), c.mono);
    // The weight passes through unchanged, even where several weights share a face.
    EXPECT_EQ(RoomFont::appKitWeight(c.weight), c.weight);
  }
}

TEST(RoomFont, TextStyleNamesAreExact) {
  struct Case {
    std::optional<std::string_view> name;
    std::optional<TextStyle> style;
  };
  // Names are matched exactly, including case and trailing spaces. They aren't always the
  // enumerator's spelling: "title1" gives title, while "title" gives nothing. An absent name and
  // an empty one both give no style, and "eyebrow" shares caption2.
  const Case cases[] = {
      {"largeTitle", TextStyle::largeTitle}, {"title1", TextStyle::title},
      {"title2", TextStyle::title2},         {"title3", TextStyle::title3},
      {"headline", TextStyle::headline},     {"body", TextStyle::body},
      {"callout", TextStyle::callout},       {"subhead", TextStyle::subheadline},
      {"footnote", TextStyle::footnote},     {"caption1", TextStyle::caption},
      {"caption2", TextStyle::caption2},     {"eyebrow", TextStyle::caption2},
      {std::nullopt, std::nullopt},          {"", std::nullopt},
      {"title", std::nullopt},               {"Body", std::nullopt},
      {"caption", std::nullopt},             {"subheadline", std::nullopt},
      {"body ", std::nullopt},
  };
  // The placeholder tells the absent name from the empty one in a failure message.
  for (const Case& c : cases) EXPECT_EQ(RoomFont::textStyle(c.name), c.style) << c.name.value_or("(absent)");
}

TEST(RoomFont, FontNamesTheFaceAndFallsBackToTheSystemFaceOfTheWeight) {
  const platform::Font text = RoomFont::font(false, FontWeight::heavy, 11, "caption1");
  EXPECT_EQ(text.postScriptName, "GolosText-Bold");
  EXPECT_EQ(text.size, 11);  // relative to a text style, the desktop keeps the size given
  EXPECT_EQ(text.weight, FontWeight::heavy);
  EXPECT_EQ(text.design, platform::FontDesign::standard);
  // The style name may be left out. Bold maps to the SemiBold face here, the heaviest in this
  // family's table.
  const platform::Font mono = RoomFont::font(true, FontWeight::bold, 9);
  EXPECT_EQ(mono.postScriptName, "JetBrainsMono-SemiBold");
  EXPECT_EQ(mono.design, platform::FontDesign::monospaced);
}

}  // namespace
}  // namespace vesk
