/*
 * Supplies drawing code with fixed values that are read by name, with two small lookups that sort
 * theme words into dark and light. The four theme namespaces declare the same names, as do the
 * four component sets, so code written against one theme compiles against another; choosing the
 * namespace is left to the caller. family() helps where only dark or light matters, since it folds
 * midnight and sand into those two. The constants are plain literals: even values that are equal
 * or add up to one another are not linked, so related ones have to be changed together. No state
 * is shared and no call has to come first.
 */
#pragma once

// The product's design constants: the colours of the four themes and their
// component sets, the accent colours, the type scale, spacing, grid, radii,
// motion and the television layout. Every token is a compile-time constant in
// read-only storage: reading one never fails, never allocates and is safe from
// any thread.
//
// Names are grouped by theme and by kind (VeskTokens::Dark::surface,
// VeskTokens::Motion::Duration::fade).
// The tables below were generated once from the product's token definitions;
// tests/VeskKit/foundations/VeskTokensTests.cpp holds every token's expected
// value, checks that it names every token declared here, and checks each
// colour's text against its components.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk::VeskTokens {

// An sRGB colour with its text form as the token definitions write it: "#"
// and six upper-case hex digits when opaque, otherwise "rgba(R,G,B,A)". The
// text takes part in equality, so two colours with the same components but
// differently written texts are different tokens.
struct VeskColor {
  // The components are straight, not multiplied by the alpha: Dark::fg2 holds 235 at alpha 0.60,
  // where a premultiplied red would be 141. A renderer that expects premultiplied colour has to
  // multiply first.
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  // Opacity from 0.0 to 1.0, unlike the byte components, so it needs no division by 255.
  double a;
  // A view that owns nothing. The tokens point at string literals, which last as long as the
  // program; a colour built at run time must keep its text alive for as long as the colour is
  // used.
  std::string_view raw;

  // Dividing by 255.0 keeps the arithmetic in double; an integer division would give 0 for every
  // byte below 255. So 0x84 is 132 / 255.0, about 0.518, and 0xFF is exactly 1.0. The result is
  // still an encoded sRGB value, not linear light.
  constexpr double red() const { return r / 255.0; }
  constexpr double green() const { return g / 255.0; }
  constexpr double blue() const { return b / 255.0; }
  constexpr double alpha() const { return a; }

  // Compares the members in order, the alpha exactly and the text by its characters, not its
  // address. Equality says nothing about the name of a token: Dark::blue, Dark::argon and
  // Dark::tileBlue compare equal. A text ending in "0.6" would differ from one ending in "0.60"
  // though the alpha is the same number.
  friend constexpr bool operator==(const VeskColor&, const VeskColor&) = default;
};

// One text style, filled in member order by the type scale. lineHeight is the height of the whole
// line, not extra space between lines: body has 17-point text in a 22-point line, which leaves 5
// points beyond the size.
struct VeskTypeStyle {
  double size;        // points
  double lineHeight;  // points
  int weight;         // 400, 500, 600 or 700 in the type scale
  // Absent is not the same as zero: an absent spacing leaves the font's own.
  std::optional<double> letterSpacing;

  // An absent letterSpacing equals another absent one but not 0.0, so a style with no spacing of
  // its own stays distinct from one that sets zero.
  friend constexpr bool operator==(const VeskTypeStyle&, const VeskTypeStyle&) = default;
};

// The two inner control points of a timing curve from (0, 0) to (1, 1), in the
// order of CSS cubic-bezier().
struct VeskCubicBezier {
  // x is time and y is progress. CSS requires both x values to lie from 0 to 1, so that each
  // moment has one progress value; y may leave that range to overshoot. The curves declared under
  // Easing keep all four numbers within it.
  double x1;
  double y1;
  double x2;
  double y2;

  friend constexpr bool operator==(const VeskCubicBezier&, const VeskCubicBezier&) = default;
};

// dark comes first and so has the value 0, which is also what a value-initialised ThemeFamily
// holds.
enum class ThemeFamily : std::uint8_t { dark, light };

// Tests for dark alone, so a family added to the enumeration would read as "light" until this is
// extended. For the two existing families, themeFamilyFromRawValue turns the word back into the
// same value.
constexpr std::string_view rawValue(ThemeFamily family) {
  return family == ThemeFamily::dark ? "dark" : "light";
}

// Exactly "dark" or "light"; "midnight" and "sand" are theme words, not families.
constexpr std::optional<ThemeFamily> themeFamilyFromRawValue(std::string_view word) {
  // Compares byte for byte, so "Dark", " dark" and the empty text all fall through to nothing.
  if (word == "dark") return ThemeFamily::dark;
  if (word == "light") return ThemeFamily::light;
  return std::nullopt;
}

// The family of a theme word, compared exactly: "dark" and "midnight" are dark,
// "light" and "sand" light; anything else (including "system") has none.
constexpr std::optional<ThemeFamily> family(std::string_view themeWord) {
  // A caller following the system appearance has to settle on a theme word before asking, since
  // "system" gives nothing. For "midnight" the result is ThemeFamily::dark, whose rawValue is
  // "dark", so the original theme word cannot be recovered from the family. A theme word added to
  // VeskThemeMode needs a line here too, because these comparisons are not tied to that
  // enumeration.
  if (themeWord == "dark") return ThemeFamily::dark;
  if (themeWord == "light") return ThemeFamily::light;
  if (themeWord == "midnight") return ThemeFamily::dark;
  if (themeWord == "sand") return ThemeFamily::light;
  return std::nullopt;
}

namespace Dark {
// In this theme each level is lighter than the one below it: 0x00 for bg, 0x1C for surface, 0x2C
// for raised. The other themes do not all keep that order, so layout code should not derive one
// level from another.
inline constexpr VeskColor bg{0x00, 0x00, 0x00, 1.0, "#000000"};
inline constexpr VeskColor surface{0x1C, 0x1C, 0x1E, 1.0, "#1C1C1E"};
inline constexpr VeskColor raised{0x2C, 0x2C, 0x2E, 1.0, "#2C2C2E"};
inline constexpr VeskColor hairline{0x38, 0x38, 0x3A, 1.0, "#38383A"};
inline constexpr VeskColor hairline2{0x48, 0x48, 0x4A, 1.0, "#48484A"};
inline constexpr VeskColor settingsGroupedBg{0x00, 0x00, 0x00, 1.0, "#000000"};
// Alpha 0 makes the card transparent, so what lies behind it shows through; the zero components do
// not mean a black card. The same value is used in all four themes.
inline constexpr VeskColor settingsCardBg{0, 0, 0, 0.0, "rgba(0,0,0,0)"};
inline constexpr VeskColor fg{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
// fg2, fg3 and fg4 share one base colour and differ in alpha, so what is seen depends on the
// background. Over the black bg, fg2 becomes 235 * 0.60 = 141 in red; over surface it becomes 141
// + 28 * 0.40, about 152.
inline constexpr VeskColor fg2{235, 235, 245, 0.60, "rgba(235,235,245,0.60)"};
inline constexpr VeskColor fg3{235, 235, 245, 0.52, "rgba(235,235,245,0.52)"};
inline constexpr VeskColor fg4{235, 235, 245, 0.16, "rgba(235,235,245,0.16)"};
// Opaque, unlike fg2 to fg4, so it looks the same on every background.
inline constexpr VeskColor mute{0x8E, 0x8E, 0x93, 1.0, "#8E8E93"};
inline constexpr VeskColor blue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor green{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor orange{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor red{0xFF, 0x45, 0x3A, 1.0, "#FF453A"};
inline constexpr VeskColor argon{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor onArgon{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
// The components are those of argon written in decimal, 0x0A, 0x84, 0xFF being 10, 132, 255, with
// a low alpha. Nothing computes it from argon, so a new argon needs a new argonSoft, in the
// components and in the text.
inline constexpr VeskColor argonSoft{10, 132, 255, 0.12, "rgba(10,132,255,0.12)"};
inline constexpr VeskColor argonText{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor redText{0xFF, 0x59, 0x4C, 1.0, "#FF594C"};
inline constexpr VeskColor cloudText{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor serversText{0xA7, 0x8B, 0xFA, 1.0, "#A78BFA"};
inline constexpr VeskColor greenIcon{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor greenText{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor onError{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
// The five accent fills equal the colours in Accent and are the same in all four themes; the
// matching text colours are what varies. Here indigo has a lighter text colour than its fill,
// while the other four texts equal their fills.
inline constexpr VeskColor accentIndigoFill{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
inline constexpr VeskColor accentIndigoText{0x71, 0x73, 0xFF, 1.0, "#7173FF"};
inline constexpr VeskColor accentTealFill{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentTealText{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentGreenFill{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentGreenText{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentAmberFill{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentAmberText{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentPinkFill{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
inline constexpr VeskColor accentPinkText{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
// The mail, cloud, domains, servers and blue tiles keep one colour across the four themes, tileRed
// equals the theme's own red, and tileGreen and tileOrange are set separately for each theme.
inline constexpr VeskColor tileMail{0x27, 0x9F, 0xCF, 1.0, "#279FCF"};
inline constexpr VeskColor tileCloud{0x05, 0xA7, 0x98, 1.0, "#05A798"};
inline constexpr VeskColor tileDomains{0xCA, 0x84, 0x4D, 1.0, "#CA844D"};
inline constexpr VeskColor tileServers{0x9F, 0x83, 0xF1, 1.0, "#9F83F1"};
inline constexpr VeskColor tileBlue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor tileGreen{0x04, 0xAC, 0x3F, 1.0, "#04AC3F"};
inline constexpr VeskColor tileOrange{0xD3, 0x82, 0x01, 1.0, "#D38201"};
inline constexpr VeskColor tileRed{0xFF, 0x45, 0x3A, 1.0, "#FF453A"};
}  // namespace Dark

namespace Light {
// bg, surface and settingsGroupedBg are all white, so a surface does not stand out from the page
// by its fill. raised is darker than both, the reverse of the dark theme.
inline constexpr VeskColor bg{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor surface{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor raised{0xE9, 0xE9, 0xEF, 1.0, "#E9E9EF"};
inline constexpr VeskColor hairline{0xE5, 0xE5, 0xEA, 1.0, "#E5E5EA"};
inline constexpr VeskColor hairline2{0xD1, 0xD1, 0xD6, 1.0, "#D1D1D6"};
inline constexpr VeskColor settingsGroupedBg{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor settingsCardBg{0, 0, 0, 0.0, "rgba(0,0,0,0)"};
inline constexpr VeskColor fg{0x00, 0x00, 0x00, 1.0, "#000000"};
// Over white, fg2 gives 60 * 0.82 + 255 * 0.18, about 95, in red. The alphas are higher than in
// Dark, so they cannot be shared between the two themes with just the base colour swapped.
inline constexpr VeskColor fg2{60, 60, 67, 0.82, "rgba(60,60,67,0.82)"};
inline constexpr VeskColor fg3{60, 60, 67, 0.74, "rgba(60,60,67,0.74)"};
inline constexpr VeskColor fg4{60, 60, 67, 0.18, "rgba(60,60,67,0.18)"};
inline constexpr VeskColor mute{0x6E, 0x6E, 0x73, 1.0, "#6E6E73"};
inline constexpr VeskColor blue{0x00, 0x7A, 0xFF, 1.0, "#007AFF"};
inline constexpr VeskColor green{0x34, 0xC7, 0x59, 1.0, "#34C759"};
inline constexpr VeskColor orange{0xFF, 0x95, 0x00, 1.0, "#FF9500"};
inline constexpr VeskColor red{0xFF, 0x3B, 0x30, 1.0, "#FF3B30"};
inline constexpr VeskColor argon{0x00, 0x7A, 0xFF, 1.0, "#007AFF"};
inline constexpr VeskColor onArgon{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor argonSoft{0, 122, 255, 0.08, "rgba(0,122,255,0.08)"};
// Darker than argon here, whereas in Dark the two are equal. Code that uses argon for text would
// look right in one theme and differ from the token in this one.
inline constexpr VeskColor argonText{0x00, 0x64, 0xDC, 1.0, "#0064DC"};
inline constexpr VeskColor redText{0xD5, 0x01, 0x15, 1.0, "#D50115"};
inline constexpr VeskColor cloudText{0x0F, 0x76, 0x6E, 1.0, "#0F766E"};
inline constexpr VeskColor serversText{0x7C, 0x3A, 0xED, 1.0, "#7C3AED"};
// green, greenIcon and greenText are three different colours here, each darker than the one
// before; in Dark and Midnight all three are equal.
inline constexpr VeskColor greenIcon{0x24, 0x8A, 0x3D, 1.0, "#248A3D"};
inline constexpr VeskColor greenText{0x1C, 0x75, 0x32, 1.0, "#1C7532"};
inline constexpr VeskColor onError{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor accentIndigoFill{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
inline constexpr VeskColor accentIndigoText{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
inline constexpr VeskColor accentTealFill{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentTealText{0x05, 0x85, 0x79, 1.0, "#058579"};
inline constexpr VeskColor accentGreenFill{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentGreenText{0x04, 0x89, 0x30, 1.0, "#048930"};
inline constexpr VeskColor accentAmberFill{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentAmberText{0x9D, 0x60, 0x03, 1.0, "#9D6003"};
inline constexpr VeskColor accentPinkFill{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
inline constexpr VeskColor accentPinkText{0xE8, 0x13, 0x4D, 1.0, "#E8134D"};
inline constexpr VeskColor tileMail{0x27, 0x9F, 0xCF, 1.0, "#279FCF"};
inline constexpr VeskColor tileCloud{0x05, 0xA7, 0x98, 1.0, "#05A798"};
inline constexpr VeskColor tileDomains{0xCA, 0x84, 0x4D, 1.0, "#CA844D"};
inline constexpr VeskColor tileServers{0x9F, 0x83, 0xF1, 1.0, "#9F83F1"};
// This stays at the dark theme's blue and differs from Light::blue, which is #007AFF.
inline constexpr VeskColor tileBlue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor tileGreen{0x03, 0xAC, 0x42, 1.0, "#03AC42"};
inline constexpr VeskColor tileOrange{0xD8, 0x7E, 0x08, 1.0, "#D87E08"};
inline constexpr VeskColor tileRed{0xFF, 0x3B, 0x30, 1.0, "#FF3B30"};
}  // namespace Light

namespace Midnight {
// The backgrounds, lines and foregrounds are this theme's own, while blue, green, orange, red and
// the status text colours repeat Dark. A change to those in Dark has to be repeated here to keep
// the two in step.
inline constexpr VeskColor bg{0x0B, 0x10, 0x20, 1.0, "#0B1020"};
inline constexpr VeskColor surface{0x15, 0x1C, 0x33, 1.0, "#151C33"};
inline constexpr VeskColor raised{0x1F, 0x28, 0x46, 1.0, "#1F2846"};
inline constexpr VeskColor hairline{0x2A, 0x34, 0x54, 1.0, "#2A3454"};
inline constexpr VeskColor hairline2{0x38, 0x44, 0x68, 1.0, "#384468"};
inline constexpr VeskColor settingsGroupedBg{0x0B, 0x10, 0x20, 1.0, "#0B1020"};
inline constexpr VeskColor settingsCardBg{0, 0, 0, 0.0, "rgba(0,0,0,0)"};
inline constexpr VeskColor fg{0xF5, 0xF7, 0xFF, 1.0, "#F5F7FF"};
inline constexpr VeskColor fg2{218, 226, 255, 0.66, "rgba(218,226,255,0.66)"};
inline constexpr VeskColor fg3{218, 226, 255, 0.54, "rgba(218,226,255,0.54)"};
inline constexpr VeskColor fg4{218, 226, 255, 0.16, "rgba(218,226,255,0.16)"};
inline constexpr VeskColor mute{0x8B, 0x95, 0xBD, 1.0, "#8B95BD"};
inline constexpr VeskColor blue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor green{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor orange{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor red{0xFF, 0x45, 0x3A, 1.0, "#FF453A"};
inline constexpr VeskColor argon{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor onArgon{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor argonSoft{10, 132, 255, 0.12, "rgba(10,132,255,0.12)"};
// Much lighter than argon, and one of the colours that differs from Dark, so falling back on the
// dark family's value would change the look of accent text.
inline constexpr VeskColor argonText{0x7F, 0xB0, 0xFF, 1.0, "#7FB0FF"};
inline constexpr VeskColor redText{0xFF, 0x59, 0x4C, 1.0, "#FF594C"};
inline constexpr VeskColor cloudText{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor serversText{0xA7, 0x8B, 0xFA, 1.0, "#A78BFA"};
inline constexpr VeskColor greenIcon{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor greenText{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor onError{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor accentIndigoFill{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
// Differs from the #7173FF of Dark by one step in green and in blue, so the two are unequal tokens
// although they look alike.
inline constexpr VeskColor accentIndigoText{0x71, 0x74, 0xFE, 1.0, "#7174FE"};
inline constexpr VeskColor accentTealFill{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentTealText{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentGreenFill{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentGreenText{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentAmberFill{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentAmberText{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentPinkFill{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
inline constexpr VeskColor accentPinkText{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
inline constexpr VeskColor tileMail{0x27, 0x9F, 0xCF, 1.0, "#279FCF"};
inline constexpr VeskColor tileCloud{0x05, 0xA7, 0x98, 1.0, "#05A798"};
inline constexpr VeskColor tileDomains{0xCA, 0x84, 0x4D, 1.0, "#CA844D"};
inline constexpr VeskColor tileServers{0x9F, 0x83, 0xF1, 1.0, "#9F83F1"};
inline constexpr VeskColor tileBlue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor tileGreen{0x07, 0xAA, 0x5F, 1.0, "#07AA5F"};
inline constexpr VeskColor tileOrange{0xCA, 0x86, 0x05, 1.0, "#CA8605"};
inline constexpr VeskColor tileRed{0xFF, 0x45, 0x3A, 1.0, "#FF453A"};
}  // namespace Midnight

namespace Sand {
// surface is lighter than bg and raised is darker than bg, so the three levels do not run in one
// direction.
inline constexpr VeskColor bg{0xF6, 0xF1, 0xE8, 1.0, "#F6F1E8"};
inline constexpr VeskColor surface{0xFB, 0xF8, 0xF2, 1.0, "#FBF8F2"};
inline constexpr VeskColor raised{0xEB, 0xE3, 0xD5, 1.0, "#EBE3D5"};
inline constexpr VeskColor hairline{0xE1, 0xD8, 0xC8, 1.0, "#E1D8C8"};
inline constexpr VeskColor hairline2{0xD1, 0xC6, 0xB1, 1.0, "#D1C6B1"};
inline constexpr VeskColor settingsGroupedBg{0xF6, 0xF1, 0xE8, 1.0, "#F6F1E8"};
inline constexpr VeskColor settingsCardBg{0, 0, 0, 0.0, "rgba(0,0,0,0)"};
inline constexpr VeskColor fg{0x1F, 0x1A, 0x14, 1.0, "#1F1A14"};
inline constexpr VeskColor fg2{70, 58, 44, 0.82, "rgba(70,58,44,0.82)"};
inline constexpr VeskColor fg3{70, 58, 44, 0.76, "rgba(70,58,44,0.76)"};
inline constexpr VeskColor fg4{70, 58, 44, 0.18, "rgba(70,58,44,0.18)"};
inline constexpr VeskColor mute{0x7B, 0x70, 0x63, 1.0, "#7B7063"};
// blue, green, orange and red repeat Light, as do the red, cloud, servers and green text colours
// below, while argonText is this theme's own.
inline constexpr VeskColor blue{0x00, 0x7A, 0xFF, 1.0, "#007AFF"};
inline constexpr VeskColor green{0x34, 0xC7, 0x59, 1.0, "#34C759"};
inline constexpr VeskColor orange{0xFF, 0x95, 0x00, 1.0, "#FF9500"};
inline constexpr VeskColor red{0xFF, 0x3B, 0x30, 1.0, "#FF3B30"};
inline constexpr VeskColor argon{0x00, 0x7A, 0xFF, 1.0, "#007AFF"};
inline constexpr VeskColor onArgon{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor argonSoft{0, 122, 255, 0.08, "rgba(0,122,255,0.08)"};
inline constexpr VeskColor argonText{0x0F, 0x55, 0xB5, 1.0, "#0F55B5"};
inline constexpr VeskColor redText{0xD5, 0x01, 0x15, 1.0, "#D50115"};
inline constexpr VeskColor cloudText{0x0F, 0x76, 0x6E, 1.0, "#0F766E"};
inline constexpr VeskColor serversText{0x7C, 0x3A, 0xED, 1.0, "#7C3AED"};
inline constexpr VeskColor greenIcon{0x24, 0x8A, 0x3D, 1.0, "#248A3D"};
inline constexpr VeskColor greenText{0x1C, 0x75, 0x32, 1.0, "#1C7532"};
inline constexpr VeskColor onError{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor accentIndigoFill{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
// One step below the indigo fill in each component; unlike in Light, no accent text here equals
// its fill.
inline constexpr VeskColor accentIndigoText{0x5D, 0x5B, 0xE5, 1.0, "#5D5BE5"};
inline constexpr VeskColor accentTealFill{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor accentTealText{0x0A, 0x7C, 0x70, 1.0, "#0A7C70"};
inline constexpr VeskColor accentGreenFill{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor accentGreenText{0x04, 0x80, 0x2D, 1.0, "#04802D"};
inline constexpr VeskColor accentAmberFill{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor accentAmberText{0x9D, 0x60, 0x03, 1.0, "#9D6003"};
inline constexpr VeskColor accentPinkFill{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
inline constexpr VeskColor accentPinkText{0xDB, 0x04, 0x47, 1.0, "#DB0447"};
inline constexpr VeskColor tileMail{0x27, 0x9F, 0xCF, 1.0, "#279FCF"};
inline constexpr VeskColor tileCloud{0x05, 0xA7, 0x98, 1.0, "#05A798"};
inline constexpr VeskColor tileDomains{0xCA, 0x84, 0x4D, 1.0, "#CA844D"};
inline constexpr VeskColor tileServers{0x9F, 0x83, 0xF1, 1.0, "#9F83F1"};
inline constexpr VeskColor tileBlue{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"};
inline constexpr VeskColor tileGreen{0x2E, 0x9E, 0x5B, 1.0, "#2E9E5B"};
inline constexpr VeskColor tileOrange{0xD0, 0x83, 0x09, 1.0, "#D08309"};
inline constexpr VeskColor tileRed{0xFF, 0x3B, 0x30, 1.0, "#FF3B30"};
}  // namespace Sand

namespace ComponentDark {
// Component colours stand apart from the theme colours and have to be picked by the same theme,
// for example ComponentDark together with Dark.
inline constexpr VeskColor disabledBg{0x1D, 0x1E, 0x22, 1.0, "#1D1E22"};
inline constexpr VeskColor disabledFg{0x3D, 0x3F, 0x48, 1.0, "#3D3F48"};
inline constexpr VeskColor inputSurface{0x16, 0x16, 0x1A, 1.0, "#16161A"};
inline constexpr VeskColor inputBorder{0x2A, 0x2B, 0x32, 1.0, "#2A2B32"};
inline constexpr VeskColor toggleOff{0x39, 0x39, 0x3D, 1.0, "#39393D"};
inline constexpr VeskColor toggleThumb{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcHairline{0x5A, 0x5C, 0x66, 1.0, "#5A5C66"};
// The opacity is kept outside the colour: arcHairline itself has alpha 1.0, so drawing it without
// this factor gives an opaque line.
inline constexpr double arcHairlineAlpha = 0.55;
// The seven values read the same in both directions: arcM0 equals arcM6, arcM1 equals arcM5 and
// arcM2 equals arcM4, with arcM3 in the middle. A change on one side needs its partner changed to
// keep the symmetry.
inline constexpr VeskColor arcM0{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
inline constexpr VeskColor arcM1{0x77, 0x78, 0x7A, 1.0, "#77787A"};
inline constexpr VeskColor arcM2{0xC7, 0xC7, 0xC7, 1.0, "#C7C7C7"};
inline constexpr VeskColor arcM3{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcM4{0xC7, 0xC7, 0xC7, 1.0, "#C7C7C7"};
inline constexpr VeskColor arcM5{0x77, 0x78, 0x7A, 1.0, "#77787A"};
inline constexpr VeskColor arcM6{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
}  // namespace ComponentDark

namespace ComponentLight {
inline constexpr VeskColor disabledBg{0xE5, 0xE5, 0xEA, 1.0, "#E5E5EA"};
inline constexpr VeskColor disabledFg{0xB0, 0xB3, 0xBA, 1.0, "#B0B3BA"};
inline constexpr VeskColor inputSurface{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor inputBorder{0xD8, 0xD8, 0xDD, 1.0, "#D8D8DD"};
inline constexpr VeskColor toggleOff{0xE5, 0xE5, 0xEA, 1.0, "#E5E5EA"};
inline constexpr VeskColor toggleThumb{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcHairline{0x3D, 0x3F, 0x48, 1.0, "#3D3F48"};
inline constexpr double arcHairlineAlpha = 0.82;
inline constexpr VeskColor arcM0{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
// The steps mirror around arcM3 as in the dark set, but arcM3 is the darkest here and arcM1 and
// arcM5 the lightest, so brightness does not rise steadily toward the middle.
inline constexpr VeskColor arcM1{0x4A, 0x4C, 0x54, 1.0, "#4A4C54"};
inline constexpr VeskColor arcM2{0x34, 0x36, 0x3D, 1.0, "#34363D"};
inline constexpr VeskColor arcM3{0x1D, 0x1E, 0x22, 1.0, "#1D1E22"};
inline constexpr VeskColor arcM4{0x34, 0x36, 0x3D, 1.0, "#34363D"};
inline constexpr VeskColor arcM5{0x4A, 0x4C, 0x54, 1.0, "#4A4C54"};
inline constexpr VeskColor arcM6{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
}  // namespace ComponentLight

namespace ComponentMidnight {
inline constexpr VeskColor disabledBg{0x14, 0x1B, 0x30, 1.0, "#141B30"};
inline constexpr VeskColor disabledFg{0x3E, 0x4A, 0x70, 1.0, "#3E4A70"};
inline constexpr VeskColor inputSurface{0x10, 0x16, 0x29, 1.0, "#101629"};
// Equal to the dark set's border, while toggleOff below equals Midnight::hairline.
inline constexpr VeskColor inputBorder{0x2A, 0x2B, 0x32, 1.0, "#2A2B32"};
inline constexpr VeskColor toggleOff{0x2A, 0x34, 0x54, 1.0, "#2A3454"};
inline constexpr VeskColor toggleThumb{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcHairline{0x6C, 0x79, 0xA8, 1.0, "#6C79A8"};
inline constexpr double arcHairlineAlpha = 0.6;
inline constexpr VeskColor arcM0{0x2A, 0x33, 0x50, 1.0, "#2A3350"};
inline constexpr VeskColor arcM1{0x7C, 0x88, 0xB0, 1.0, "#7C88B0"};
inline constexpr VeskColor arcM2{0xCF, 0xD6, 0xF0, 1.0, "#CFD6F0"};
inline constexpr VeskColor arcM3{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcM4{0xCF, 0xD6, 0xF0, 1.0, "#CFD6F0"};
inline constexpr VeskColor arcM5{0x7C, 0x88, 0xB0, 1.0, "#7C88B0"};
inline constexpr VeskColor arcM6{0x2A, 0x33, 0x50, 1.0, "#2A3350"};
}  // namespace ComponentMidnight

namespace ComponentSand {
inline constexpr VeskColor disabledBg{0xE6, 0xDF, 0xD1, 1.0, "#E6DFD1"};
inline constexpr VeskColor disabledFg{0xB3, 0xA7, 0x93, 1.0, "#B3A793"};
inline constexpr VeskColor inputSurface{0xF1, 0xEB, 0xE0, 1.0, "#F1EBE0"};
inline constexpr VeskColor inputBorder{0xD8, 0xD8, 0xDD, 1.0, "#D8D8DD"};
inline constexpr VeskColor toggleOff{0xDD, 0xD3, 0xC2, 1.0, "#DDD3C2"};
inline constexpr VeskColor toggleThumb{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
inline constexpr VeskColor arcHairline{0x5A, 0x52, 0x46, 1.0, "#5A5246"};
inline constexpr double arcHairlineAlpha = 0.82;
// The seven arc values equal those of ComponentLight; only arcHairline itself is specific to this
// set, its alpha being 0.82 in both.
inline constexpr VeskColor arcM0{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
inline constexpr VeskColor arcM1{0x4A, 0x4C, 0x54, 1.0, "#4A4C54"};
inline constexpr VeskColor arcM2{0x34, 0x36, 0x3D, 1.0, "#34363D"};
inline constexpr VeskColor arcM3{0x1D, 0x1E, 0x22, 1.0, "#1D1E22"};
inline constexpr VeskColor arcM4{0x34, 0x36, 0x3D, 1.0, "#34363D"};
inline constexpr VeskColor arcM5{0x4A, 0x4C, 0x54, 1.0, "#4A4C54"};
inline constexpr VeskColor arcM6{0x2F, 0x30, 0x32, 1.0, "#2F3032"};
}  // namespace ComponentSand

namespace Accent {
// These do not depend on the theme. For text in an accent colour the theme's accent text tokens
// are the ones to read: teal is #40C8B8 here but #058579 as Light::accentTealText.
inline constexpr VeskColor indigo{0x5E, 0x5C, 0xE6, 1.0, "#5E5CE6"};
inline constexpr VeskColor teal{0x40, 0xC8, 0xB8, 1.0, "#40C8B8"};
inline constexpr VeskColor green{0x30, 0xD1, 0x58, 1.0, "#30D158"};
inline constexpr VeskColor amber{0xFF, 0x9F, 0x0A, 1.0, "#FF9F0A"};
inline constexpr VeskColor pink{0xFF, 0x37, 0x5F, 1.0, "#FF375F"};
}  // namespace Accent

namespace TypeScale {
// The names do not run in order of size: title3 at 24 points is larger than title2 at 22. Code
// that needs a bigger or smaller style should compare size, not the name.
inline constexpr VeskTypeStyle largeTitle{34.0, 41.0, 700, 0.011};
inline constexpr VeskTypeStyle title1{28.0, 34.0, 600, -0.018};
inline constexpr VeskTypeStyle title2{22.0, 28.0, 600, -0.013};
inline constexpr VeskTypeStyle title3{24.0, 30.0, 500, -0.015};
// headline and body agree in size, line height and spacing and differ in weight alone, so
// switching between them keeps the line height.
inline constexpr VeskTypeStyle headline{17.0, 22.0, 600, -0.024};
inline constexpr VeskTypeStyle body{17.0, 22.0, 400, -0.024};
inline constexpr VeskTypeStyle callout{15.0, 22.0, 400, std::nullopt};
inline constexpr VeskTypeStyle subhead{15.0, 20.0, 400, std::nullopt};
inline constexpr VeskTypeStyle footnote{13.0, 18.0, 400, std::nullopt};
inline constexpr VeskTypeStyle caption1{12.0, 16.0, 400, std::nullopt};
inline constexpr VeskTypeStyle caption2{11.0, 13.0, 400, std::nullopt};
inline constexpr VeskTypeStyle eyebrow{11.0, 14.0, 600, 0.08};
inline constexpr VeskTypeStyle mono{13.0, 18.0, 500, std::nullopt};
}  // namespace TypeScale

namespace Space {
// Each name carries its value, so a different distance needs a new name, not a new number. The
// steps are 4 up to s24 and 8 from there to s64, which is why there is no s28.
inline constexpr double s0 = 0.0;
inline constexpr double s4 = 4.0;
inline constexpr double s8 = 8.0;
inline constexpr double s12 = 12.0;
inline constexpr double s16 = 16.0;
inline constexpr double s20 = 20.0;
inline constexpr double s24 = 24.0;
inline constexpr double s32 = 32.0;
inline constexpr double s40 = 40.0;
inline constexpr double s48 = 48.0;
inline constexpr double s56 = 56.0;
inline constexpr double s64 = 64.0;
}  // namespace Space

namespace Grid {
inline constexpr double screenMargin = 16.0;
inline constexpr double heroMargin = 24.0;
inline constexpr double rowInset = 16.0;
inline constexpr double rowIconSize = 24.0;
inline constexpr double rowIconGap = 12.0;
// The sum of the row's parts: rowInset 16 + rowIconSize 24 + rowIconGap 12 = 52, where text starts
// after an icon. It is a literal, so changing a part means changing this too.
inline constexpr double rowTextInset = 52.0;
inline constexpr double sectionGap = 24.0;
}  // namespace Grid

namespace Radius {
inline constexpr double square = 0.0;
inline constexpr double icon = 6.0;
inline constexpr double sheetBtn = 12.0;
// The name does not hide the standard library: a name before :: is looked up among namespaces and
// types, so std::int64_t still resolves, while Radius::std is this number.
inline constexpr double std = 14.0;
inline constexpr double card = 18.0;
inline constexpr double toggle = 16.0;
inline constexpr double sheet = 24.0;
// Far more than half the height of a usual control. A renderer that limits the radius to half the
// shorter side gives round ends, 25 for a control 50 points high.
inline constexpr double pill = 999.0;
}  // namespace Radius

namespace Motion {

namespace Easing {
// Starts steeply, with a slope of 1.0 / 0.16 = 6.25, and arrives flat because the second control
// point is already at full progress.
inline constexpr VeskCubicBezier attention{0.16, 1.0, 0.3, 1.0};
inline constexpr VeskCubicBezier snap{0.32, 0.72, 0.0, 1.0};
// Symmetrical, as x1 + x2 and y1 + y2 are both 1: at half the time the progress is 0.375 * 1 +
// 0.125 = 0.5. pulse below has the same property.
inline constexpr VeskCubicBezier breath{0.42, 0.0, 0.58, 1.0};
inline constexpr VeskCubicBezier pulse{0.4, 0.0, 0.6, 1.0};
}  // namespace Easing

// Whole milliseconds.
namespace Duration {
// Integers, so turning them into seconds needs a floating-point divisor: 240 / 1000 is 0, while
// 240 / 1000.0 is 0.24.
inline constexpr std::int64_t fade = 240;
inline constexpr std::int64_t fadeShort = 220;
inline constexpr std::int64_t textFade = 180;
inline constexpr std::int64_t scrimIn = 240;
inline constexpr std::int64_t sheetUp = 320;
inline constexpr std::int64_t roomMount = 520;
// pulse and breath also exist under Easing, where they are curves, so the two namespaces should
// not both be opened with using directives in one scope.
inline constexpr std::int64_t pulse = 1600;
inline constexpr std::int64_t breath = 3000;
// Not computed from the other cinema values; changing one of those leaves this at 2200.
inline constexpr std::int64_t cinemaTotal = 2200;
inline constexpr std::int64_t cinemaSplashFade = 180;
inline constexpr std::int64_t cinemaGlyphStagger = 70;
inline constexpr std::int64_t cinemaReveal = 600;
inline constexpr std::int64_t skeletonPulse = 2000;
inline constexpr std::int64_t press = 90;
inline constexpr std::int64_t push = 380;
inline constexpr std::int64_t sweep = 720;
inline constexpr std::int64_t sheetRise = 420;
inline constexpr std::int64_t arcBreath = 2000;
inline constexpr std::int64_t stagger = 90;
inline constexpr std::int64_t staggerLong = 120;
inline constexpr std::int64_t spin = 1000;
inline constexpr std::int64_t pingWave = 1200;
}  // namespace Duration

namespace Spring {
// For unit mass, critical damping at this stiffness is a coefficient of 2 * sqrt(400) = 40, or a
// damping ratio of 1.0. Check which of the two a spring interface expects before passing
// arcDamping to it.
inline constexpr double arcStiffness = 400.0;
inline constexpr double arcDamping = 1.0;
}  // namespace Spring

}  // namespace Motion

namespace TV {

namespace Reference {
inline constexpr double width = 1920.0;
inline constexpr double height = 1080.0;
}  // namespace Reference

namespace FontSize {
// One size for each style name in TypeScale, without line height, weight or spacing. The sizes are
// not a fixed multiple: body goes from 17 to 29, about 1.7 times, and largeTitle from 34 to 76,
// about 2.2 times, so they have to be read from here.
inline constexpr double largeTitle = 76.0;
inline constexpr double title1 = 57.0;
inline constexpr double title2 = 38.0;
inline constexpr double title3 = 48.0;
inline constexpr double headline = 29.0;
inline constexpr double body = 29.0;
inline constexpr double callout = 25.0;
inline constexpr double subhead = 25.0;
inline constexpr double footnote = 23.0;
inline constexpr double caption1 = 23.0;
inline constexpr double caption2 = 23.0;
inline constexpr double eyebrow = 23.0;
inline constexpr double mono = 23.0;
}  // namespace FontSize

namespace Inset {
// Applied on both sides of the reference size, the insets leave 1920 - 2 * 96 = 1728 by 1080 - 2 *
// 60 = 960 for content.
inline constexpr double side = 96.0;
inline constexpr double topBottom = 60.0;
}  // namespace Inset

namespace Focus {
inline constexpr double ringWidth = 3.0;
inline constexpr double ringAlpha = 0.85;
inline constexpr double selectedRingAlpha = 0.5;
// Growth about the centre spills over the element's own bounds: 200 wide at 1.06 becomes 212, 6
// more on each side, which spacing and clipping have to allow for.
inline constexpr double scaleMin = 1.05;
inline constexpr double scaleMax = 1.06;
inline constexpr double targetMin = 56.0;
}  // namespace Focus

}  // namespace TV

}  // namespace vesk::VeskTokens
