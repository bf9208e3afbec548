/*
 * Pins every design token in VeskTokens to an expected value and checks the rules that tie tokens
 * together. Tables of rows pair each token with its name and expected value; one test compares the
 * values, another reads the header's own text and requires the tables to name exactly the tokens
 * declared there. Colours are also parsed from their text and compared with their numeric
 * components. Later tests cover colours that must coincide across themes, equality, scaling and
 * the mapping from theme words to families. A new token therefore needs a table row and an updated
 * count, or the tests fail.
 */
#include "VeskKit/foundations/VeskTokens.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "VeskKit/foundations/VeskThemeMode.hpp"
#include "platform/core/AtomicFile.hpp"

namespace vesk {
namespace {

using VeskTokens::VeskColor;
using VeskTokens::VeskCubicBezier;
using VeskTokens::VeskTypeStyle;

// Tokens are compile-time constants, not values built at start-up.
static_assert(VeskTokens::Dark::fg2.a == 0.60);
// The text of a colour is part of the constant, so it can be compared during compilation as well.
static_assert(VeskTokens::Accent::pink.raw == "#FF375F");
static_assert(VeskTokens::TypeScale::eyebrow.letterSpacing == 0.08);
// Calling family here forces it to stay usable in a constant expression; "midnight" belongs to the
// dark family.
static_assert(VeskTokens::family("midnight") == VeskTokens::ThemeFamily::dark);
// decltype of a constexpr variable includes const, hence const std::int64_t. A duration declared
// with another type, such as double, would break the build here.
static_assert(std::is_same_v<decltype(VeskTokens::Motion::Duration::breath), const std::int64_t>);

// The name carries its namespace path inside VeskTokens, because setOf cuts the set from it and
// the comparison with the header uses it unchanged. The expected text is kept apart from the one
// inside color, so a changed token shows up as a difference.
struct ColorRow {
  std::string_view name;
  VeskColor color;
  std::string_view text;
};
// As in ColorRow, the name is fully qualified within VeskTokens. Values are compared exactly,
// which works because both sides are written as the same decimal number.
struct NumberRow {
  std::string_view name;
  double value;
  double expected;
};
// The name is bare here; "Motion::Duration::" is put in front when the rows are compared with the
// header.
struct DurationRow {
  std::string_view name;
  std::int64_t value;
  std::int64_t expected;
};
// The name is bare and gets the prefix "TypeScale::" later. An empty letterSpacing means the style
// sets none, which is not the same as a spacing of 0.0.
struct TypeStyleRow {
  std::string_view name;
  VeskTypeStyle style;
  double size;
  double lineHeight;
  int weight;
  std::optional<double> letterSpacing;
};
// The name is bare and gets the prefix "Motion::Easing::" later. The four numbers stand in the
// order in which VeskCubicBezier is initialized, the two coordinates of the first control point
// and then those of the second.
struct EasingRow {
  std::string_view name;
  VeskCubicBezier curve;
  double x1, y1, x2, y2;
};

// Every token with its expected value, colours by their text.
const std::vector<ColorRow> colorRows = {
    {"Dark::bg", VeskTokens::Dark::bg, "#000000"},
    {"Dark::surface", VeskTokens::Dark::surface, "#1C1C1E"},
    {"Dark::raised", VeskTokens::Dark::raised, "#2C2C2E"},
    {"Dark::hairline", VeskTokens::Dark::hairline, "#38383A"},
    {"Dark::hairline2", VeskTokens::Dark::hairline2, "#48484A"},
    {"Dark::settingsGroupedBg", VeskTokens::Dark::settingsGroupedBg, "#000000"},
    {"Dark::settingsCardBg", VeskTokens::Dark::settingsCardBg, "rgba(0,0,0,0)"},
    {"Dark::fg", VeskTokens::Dark::fg, "#FFFFFF"},
    {"Dark::fg2", VeskTokens::Dark::fg2, "rgba(235,235,245,0.60)"},
    {"Dark::fg3", VeskTokens::Dark::fg3, "rgba(235,235,245,0.52)"},
    {"Dark::fg4", VeskTokens::Dark::fg4, "rgba(235,235,245,0.16)"},
    {"Dark::mute", VeskTokens::Dark::mute, "#8E8E93"},
    {"Dark::blue", VeskTokens::Dark::blue, "#0A84FF"},
    {"Dark::green", VeskTokens::Dark::green, "#30D158"},
    {"Dark::orange", VeskTokens::Dark::orange, "#FF9F0A"},
    {"Dark::red", VeskTokens::Dark::red, "#FF453A"},
    {"Dark::argon", VeskTokens::Dark::argon, "#0A84FF"},
    {"Dark::onArgon", VeskTokens::Dark::onArgon, "#FFFFFF"},
    {"Dark::argonSoft", VeskTokens::Dark::argonSoft, "rgba(10,132,255,0.12)"},
    {"Dark::argonText", VeskTokens::Dark::argonText, "#0A84FF"},
    {"Dark::redText", VeskTokens::Dark::redText, "#FF594C"},
    {"Dark::cloudText", VeskTokens::Dark::cloudText, "#40C8B8"},
    {"Dark::serversText", VeskTokens::Dark::serversText, "#A78BFA"},
    {"Dark::greenIcon", VeskTokens::Dark::greenIcon, "#30D158"},
    {"Dark::greenText", VeskTokens::Dark::greenText, "#30D158"},
    {"Dark::onError", VeskTokens::Dark::onError, "#FFFFFF"},
    {"Dark::accentIndigoFill", VeskTokens::Dark::accentIndigoFill, "#5E5CE6"},
    {"Dark::accentIndigoText", VeskTokens::Dark::accentIndigoText, "#7173FF"},
    {"Dark::accentTealFill", VeskTokens::Dark::accentTealFill, "#40C8B8"},
    {"Dark::accentTealText", VeskTokens::Dark::accentTealText, "#40C8B8"},
    {"Dark::accentGreenFill", VeskTokens::Dark::accentGreenFill, "#30D158"},
    {"Dark::accentGreenText", VeskTokens::Dark::accentGreenText, "#30D158"},
    {"Dark::accentAmberFill", VeskTokens::Dark::accentAmberFill, "#FF9F0A"},
    {"Dark::accentAmberText", VeskTokens::Dark::accentAmberText, "#FF9F0A"},
    {"Dark::accentPinkFill", VeskTokens::Dark::accentPinkFill, "#FF375F"},
    {"Dark::accentPinkText", VeskTokens::Dark::accentPinkText, "#FF375F"},
    {"Dark::tileMail", VeskTokens::Dark::tileMail, "#279FCF"},
    {"Dark::tileCloud", VeskTokens::Dark::tileCloud, "#05A798"},
    {"Dark::tileDomains", VeskTokens::Dark::tileDomains, "#CA844D"},
    {"Dark::tileServers", VeskTokens::Dark::tileServers, "#9F83F1"},
    {"Dark::tileBlue", VeskTokens::Dark::tileBlue, "#0A84FF"},
    {"Dark::tileGreen", VeskTokens::Dark::tileGreen, "#04AC3F"},
    {"Dark::tileOrange", VeskTokens::Dark::tileOrange, "#D38201"},
    {"Dark::tileRed", VeskTokens::Dark::tileRed, "#FF453A"},
    {"Light::bg", VeskTokens::Light::bg, "#FFFFFF"},
    {"Light::surface", VeskTokens::Light::surface, "#FFFFFF"},
    {"Light::raised", VeskTokens::Light::raised, "#E9E9EF"},
    {"Light::hairline", VeskTokens::Light::hairline, "#E5E5EA"},
    {"Light::hairline2", VeskTokens::Light::hairline2, "#D1D1D6"},
    {"Light::settingsGroupedBg", VeskTokens::Light::settingsGroupedBg, "#FFFFFF"},
    {"Light::settingsCardBg", VeskTokens::Light::settingsCardBg, "rgba(0,0,0,0)"},
    {"Light::fg", VeskTokens::Light::fg, "#000000"},
    {"Light::fg2", VeskTokens::Light::fg2, "rgba(60,60,67,0.82)"},
    {"Light::fg3", VeskTokens::Light::fg3, "rgba(60,60,67,0.74)"},
    {"Light::fg4", VeskTokens::Light::fg4, "rgba(60,60,67,0.18)"},
    {"Light::mute", VeskTokens::Light::mute, "#6E6E73"},
    {"Light::blue", VeskTokens::Light::blue, "#007AFF"},
    {"Light::green", VeskTokens::Light::green, "#34C759"},
    {"Light::orange", VeskTokens::Light::orange, "#FF9500"},
    {"Light::red", VeskTokens::Light::red, "#FF3B30"},
    {"Light::argon", VeskTokens::Light::argon, "#007AFF"},
    {"Light::onArgon", VeskTokens::Light::onArgon, "#FFFFFF"},
    {"Light::argonSoft", VeskTokens::Light::argonSoft, "rgba(0,122,255,0.08)"},
    {"Light::argonText", VeskTokens::Light::argonText, "#0064DC"},
    {"Light::redText", VeskTokens::Light::redText, "#D50115"},
    {"Light::cloudText", VeskTokens::Light::cloudText, "#0F766E"},
    {"Light::serversText", VeskTokens::Light::serversText, "#7C3AED"},
    {"Light::greenIcon", VeskTokens::Light::greenIcon, "#248A3D"},
    {"Light::greenText", VeskTokens::Light::greenText, "#1C7532"},
    {"Light::onError", VeskTokens::Light::onError, "#FFFFFF"},
    {"Light::accentIndigoFill", VeskTokens::Light::accentIndigoFill, "#5E5CE6"},
    {"Light::accentIndigoText", VeskTokens::Light::accentIndigoText, "#5E5CE6"},
    {"Light::accentTealFill", VeskTokens::Light::accentTealFill, "#40C8B8"},
    {"Light::accentTealText", VeskTokens::Light::accentTealText, "#058579"},
    {"Light::accentGreenFill", VeskTokens::Light::accentGreenFill, "#30D158"},
    {"Light::accentGreenText", VeskTokens::Light::accentGreenText, "#048930"},
    {"Light::accentAmberFill", VeskTokens::Light::accentAmberFill, "#FF9F0A"},
    {"Light::accentAmberText", VeskTokens::Light::accentAmberText, "#9D6003"},
    {"Light::accentPinkFill", VeskTokens::Light::accentPinkFill, "#FF375F"},
    {"Light::accentPinkText", VeskTokens::Light::accentPinkText, "#E8134D"},
    {"Light::tileMail", VeskTokens::Light::tileMail, "#279FCF"},
    {"Light::tileCloud", VeskTokens::Light::tileCloud, "#05A798"},
    {"Light::tileDomains", VeskTokens::Light::tileDomains, "#CA844D"},
    {"Light::tileServers", VeskTokens::Light::tileServers, "#9F83F1"},
    {"Light::tileBlue", VeskTokens::Light::tileBlue, "#0A84FF"},
    {"Light::tileGreen", VeskTokens::Light::tileGreen, "#03AC42"},
    {"Light::tileOrange", VeskTokens::Light::tileOrange, "#D87E08"},
    {"Light::tileRed", VeskTokens::Light::tileRed, "#FF3B30"},
    {"Midnight::bg", VeskTokens::Midnight::bg, "#0B1020"},
    {"Midnight::surface", VeskTokens::Midnight::surface, "#151C33"},
    {"Midnight::raised", VeskTokens::Midnight::raised, "#1F2846"},
    {"Midnight::hairline", VeskTokens::Midnight::hairline, "#2A3454"},
    {"Midnight::hairline2", VeskTokens::Midnight::hairline2, "#384468"},
    {"Midnight::settingsGroupedBg", VeskTokens::Midnight::settingsGroupedBg, "#0B1020"},
    {"Midnight::settingsCardBg", VeskTokens::Midnight::settingsCardBg, "rgba(0,0,0,0)"},
    {"Midnight::fg", VeskTokens::Midnight::fg, "#F5F7FF"},
    {"Midnight::fg2", VeskTokens::Midnight::fg2, "rgba(218,226,255,0.66)"},
    {"Midnight::fg3", VeskTokens::Midnight::fg3, "rgba(218,226,255,0.54)"},
    {"Midnight::fg4", VeskTokens::Midnight::fg4, "rgba(218,226,255,0.16)"},
    {"Midnight::mute", VeskTokens::Midnight::mute, "#8B95BD"},
    {"Midnight::blue", VeskTokens::Midnight::blue, "#0A84FF"},
    {"Midnight::green", VeskTokens::Midnight::green, "#30D158"},
    {"Midnight::orange", VeskTokens::Midnight::orange, "#FF9F0A"},
    {"Midnight::red", VeskTokens::Midnight::red, "#FF453A"},
    {"Midnight::argon", VeskTokens::Midnight::argon, "#0A84FF"},
    {"Midnight::onArgon", VeskTokens::Midnight::onArgon, "#FFFFFF"},
    {"Midnight::argonSoft", VeskTokens::Midnight::argonSoft, "rgba(10,132,255,0.12)"},
    {"Midnight::argonText", VeskTokens::Midnight::argonText, "#7FB0FF"},
    {"Midnight::redText", VeskTokens::Midnight::redText, "#FF594C"},
    {"Midnight::cloudText", VeskTokens::Midnight::cloudText, "#40C8B8"},
    {"Midnight::serversText", VeskTokens::Midnight::serversText, "#A78BFA"},
    {"Midnight::greenIcon", VeskTokens::Midnight::greenIcon, "#30D158"},
    {"Midnight::greenText", VeskTokens::Midnight::greenText, "#30D158"},
    {"Midnight::onError", VeskTokens::Midnight::onError, "#FFFFFF"},
    {"Midnight::accentIndigoFill", VeskTokens::Midnight::accentIndigoFill, "#5E5CE6"},
    {"Midnight::accentIndigoText", VeskTokens::Midnight::accentIndigoText, "#7174FE"},
    {"Midnight::accentTealFill", VeskTokens::Midnight::accentTealFill, "#40C8B8"},
    {"Midnight::accentTealText", VeskTokens::Midnight::accentTealText, "#40C8B8"},
    {"Midnight::accentGreenFill", VeskTokens::Midnight::accentGreenFill, "#30D158"},
    {"Midnight::accentGreenText", VeskTokens::Midnight::accentGreenText, "#30D158"},
    {"Midnight::accentAmberFill", VeskTokens::Midnight::accentAmberFill, "#FF9F0A"},
    {"Midnight::accentAmberText", VeskTokens::Midnight::accentAmberText, "#FF9F0A"},
    {"Midnight::accentPinkFill", VeskTokens::Midnight::accentPinkFill, "#FF375F"},
    {"Midnight::accentPinkText", VeskTokens::Midnight::accentPinkText, "#FF375F"},
    {"Midnight::tileMail", VeskTokens::Midnight::tileMail, "#279FCF"},
    {"Midnight::tileCloud", VeskTokens::Midnight::tileCloud, "#05A798"},
    {"Midnight::tileDomains", VeskTokens::Midnight::tileDomains, "#CA844D"},
    {"Midnight::tileServers", VeskTokens::Midnight::tileServers, "#9F83F1"},
    {"Midnight::tileBlue", VeskTokens::Midnight::tileBlue, "#0A84FF"},
    {"Midnight::tileGreen", VeskTokens::Midnight::tileGreen, "#07AA5F"},
    {"Midnight::tileOrange", VeskTokens::Midnight::tileOrange, "#CA8605"},
    {"Midnight::tileRed", VeskTokens::Midnight::tileRed, "#FF453A"},
    {"Sand::bg", VeskTokens::Sand::bg, "#F6F1E8"},
    {"Sand::surface", VeskTokens::Sand::surface, "#FBF8F2"},
    {"Sand::raised", VeskTokens::Sand::raised, "#EBE3D5"},
    {"Sand::hairline", VeskTokens::Sand::hairline, "#E1D8C8"},
    {"Sand::hairline2", VeskTokens::Sand::hairline2, "#D1C6B1"},
    {"Sand::settingsGroupedBg", VeskTokens::Sand::settingsGroupedBg, "#F6F1E8"},
    {"Sand::settingsCardBg", VeskTokens::Sand::settingsCardBg, "rgba(0,0,0,0)"},
    {"Sand::fg", VeskTokens::Sand::fg, "#1F1A14"},
    {"Sand::fg2", VeskTokens::Sand::fg2, "rgba(70,58,44,0.82)"},
    {"Sand::fg3", VeskTokens::Sand::fg3, "rgba(70,58,44,0.76)"},
    {"Sand::fg4", VeskTokens::Sand::fg4, "rgba(70,58,44,0.18)"},
    {"Sand::mute", VeskTokens::Sand::mute, "#7B7063"},
    {"Sand::blue", VeskTokens::Sand::blue, "#007AFF"},
    {"Sand::green", VeskTokens::Sand::green, "#34C759"},
    {"Sand::orange", VeskTokens::Sand::orange, "#FF9500"},
    {"Sand::red", VeskTokens::Sand::red, "#FF3B30"},
    {"Sand::argon", VeskTokens::Sand::argon, "#007AFF"},
    {"Sand::onArgon", VeskTokens::Sand::onArgon, "#FFFFFF"},
    {"Sand::argonSoft", VeskTokens::Sand::argonSoft, "rgba(0,122,255,0.08)"},
    {"Sand::argonText", VeskTokens::Sand::argonText, "#0F55B5"},
    {"Sand::redText", VeskTokens::Sand::redText, "#D50115"},
    {"Sand::cloudText", VeskTokens::Sand::cloudText, "#0F766E"},
    {"Sand::serversText", VeskTokens::Sand::serversText, "#7C3AED"},
    {"Sand::greenIcon", VeskTokens::Sand::greenIcon, "#248A3D"},
    {"Sand::greenText", VeskTokens::Sand::greenText, "#1C7532"},
    {"Sand::onError", VeskTokens::Sand::onError, "#FFFFFF"},
    {"Sand::accentIndigoFill", VeskTokens::Sand::accentIndigoFill, "#5E5CE6"},
    {"Sand::accentIndigoText", VeskTokens::Sand::accentIndigoText, "#5D5BE5"},
    {"Sand::accentTealFill", VeskTokens::Sand::accentTealFill, "#40C8B8"},
    {"Sand::accentTealText", VeskTokens::Sand::accentTealText, "#0A7C70"},
    {"Sand::accentGreenFill", VeskTokens::Sand::accentGreenFill, "#30D158"},
    {"Sand::accentGreenText", VeskTokens::Sand::accentGreenText, "#04802D"},
    {"Sand::accentAmberFill", VeskTokens::Sand::accentAmberFill, "#FF9F0A"},
    {"Sand::accentAmberText", VeskTokens::Sand::accentAmberText, "#9D6003"},
    {"Sand::accentPinkFill", VeskTokens::Sand::accentPinkFill, "#FF375F"},
    {"Sand::accentPinkText", VeskTokens::Sand::accentPinkText, "#DB0447"},
    {"Sand::tileMail", VeskTokens::Sand::tileMail, "#279FCF"},
    {"Sand::tileCloud", VeskTokens::Sand::tileCloud, "#05A798"},
    {"Sand::tileDomains", VeskTokens::Sand::tileDomains, "#CA844D"},
    {"Sand::tileServers", VeskTokens::Sand::tileServers, "#9F83F1"},
    {"Sand::tileBlue", VeskTokens::Sand::tileBlue, "#0A84FF"},
    {"Sand::tileGreen", VeskTokens::Sand::tileGreen, "#2E9E5B"},
    {"Sand::tileOrange", VeskTokens::Sand::tileOrange, "#D08309"},
    {"Sand::tileRed", VeskTokens::Sand::tileRed, "#FF3B30"},
    {"ComponentDark::disabledBg", VeskTokens::ComponentDark::disabledBg, "#1D1E22"},
    {"ComponentDark::disabledFg", VeskTokens::ComponentDark::disabledFg, "#3D3F48"},
    {"ComponentDark::inputSurface", VeskTokens::ComponentDark::inputSurface, "#16161A"},
    {"ComponentDark::inputBorder", VeskTokens::ComponentDark::inputBorder, "#2A2B32"},
    {"ComponentDark::toggleOff", VeskTokens::ComponentDark::toggleOff, "#39393D"},
    {"ComponentDark::toggleThumb", VeskTokens::ComponentDark::toggleThumb, "#FFFFFF"},
    {"ComponentDark::arcHairline", VeskTokens::ComponentDark::arcHairline, "#5A5C66"},
    {"ComponentDark::arcM0", VeskTokens::ComponentDark::arcM0, "#2F3032"},
    {"ComponentDark::arcM1", VeskTokens::ComponentDark::arcM1, "#77787A"},
    {"ComponentDark::arcM2", VeskTokens::ComponentDark::arcM2, "#C7C7C7"},
    {"ComponentDark::arcM3", VeskTokens::ComponentDark::arcM3, "#FFFFFF"},
    {"ComponentDark::arcM4", VeskTokens::ComponentDark::arcM4, "#C7C7C7"},
    {"ComponentDark::arcM5", VeskTokens::ComponentDark::arcM5, "#77787A"},
    {"ComponentDark::arcM6", VeskTokens::ComponentDark::arcM6, "#2F3032"},
    {"ComponentLight::disabledBg", VeskTokens::ComponentLight::disabledBg, "#E5E5EA"},
    {"ComponentLight::disabledFg", VeskTokens::ComponentLight::disabledFg, "#B0B3BA"},
    {"ComponentLight::inputSurface", VeskTokens::ComponentLight::inputSurface, "#FFFFFF"},
    {"ComponentLight::inputBorder", VeskTokens::ComponentLight::inputBorder, "#D8D8DD"},
    {"ComponentLight::toggleOff", VeskTokens::ComponentLight::toggleOff, "#E5E5EA"},
    {"ComponentLight::toggleThumb", VeskTokens::ComponentLight::toggleThumb, "#FFFFFF"},
    {"ComponentLight::arcHairline", VeskTokens::ComponentLight::arcHairline, "#3D3F48"},
    {"ComponentLight::arcM0", VeskTokens::ComponentLight::arcM0, "#2F3032"},
    {"ComponentLight::arcM1", VeskTokens::ComponentLight::arcM1, "#4A4C54"},
    {"ComponentLight::arcM2", VeskTokens::ComponentLight::arcM2, "#34363D"},
    {"ComponentLight::arcM3", VeskTokens::ComponentLight::arcM3, "#1D1E22"},
    {"ComponentLight::arcM4", VeskTokens::ComponentLight::arcM4, "#34363D"},
    {"ComponentLight::arcM5", VeskTokens::ComponentLight::arcM5, "#4A4C54"},
    {"ComponentLight::arcM6", VeskTokens::ComponentLight::arcM6, "#2F3032"},
    {"ComponentMidnight::disabledBg", VeskTokens::ComponentMidnight::disabledBg, "#141B30"},
    {"ComponentMidnight::disabledFg", VeskTokens::ComponentMidnight::disabledFg, "#3E4A70"},
    {"ComponentMidnight::inputSurface", VeskTokens::ComponentMidnight::inputSurface, "#101629"},
    {"ComponentMidnight::inputBorder", VeskTokens::ComponentMidnight::inputBorder, "#2A2B32"},
    {"ComponentMidnight::toggleOff", VeskTokens::ComponentMidnight::toggleOff, "#2A3454"},
    {"ComponentMidnight::toggleThumb", VeskTokens::ComponentMidnight::toggleThumb, "#FFFFFF"},
    {"ComponentMidnight::arcHairline", VeskTokens::ComponentMidnight::arcHairline, "#6C79A8"},
    {"ComponentMidnight::arcM0", VeskTokens::ComponentMidnight::arcM0, "#2A3350"},
    {"ComponentMidnight::arcM1", VeskTokens::ComponentMidnight::arcM1, "#7C88B0"},
    {"ComponentMidnight::arcM2", VeskTokens::ComponentMidnight::arcM2, "#CFD6F0"},
    {"ComponentMidnight::arcM3", VeskTokens::ComponentMidnight::arcM3, "#FFFFFF"},
    {"ComponentMidnight::arcM4", VeskTokens::ComponentMidnight::arcM4, "#CFD6F0"},
    {"ComponentMidnight::arcM5", VeskTokens::ComponentMidnight::arcM5, "#7C88B0"},
    {"ComponentMidnight::arcM6", VeskTokens::ComponentMidnight::arcM6, "#2A3350"},
    {"ComponentSand::disabledBg", VeskTokens::ComponentSand::disabledBg, "#E6DFD1"},
    {"ComponentSand::disabledFg", VeskTokens::ComponentSand::disabledFg, "#B3A793"},
    {"ComponentSand::inputSurface", VeskTokens::ComponentSand::inputSurface, "#F1EBE0"},
    {"ComponentSand::inputBorder", VeskTokens::ComponentSand::inputBorder, "#D8D8DD"},
    {"ComponentSand::toggleOff", VeskTokens::ComponentSand::toggleOff, "#DDD3C2"},
    {"ComponentSand::toggleThumb", VeskTokens::ComponentSand::toggleThumb, "#FFFFFF"},
    {"ComponentSand::arcHairline", VeskTokens::ComponentSand::arcHairline, "#5A5246"},
    {"ComponentSand::arcM0", VeskTokens::ComponentSand::arcM0, "#2F3032"},
    {"ComponentSand::arcM1", VeskTokens::ComponentSand::arcM1, "#4A4C54"},
    {"ComponentSand::arcM2", VeskTokens::ComponentSand::arcM2, "#34363D"},
    {"ComponentSand::arcM3", VeskTokens::ComponentSand::arcM3, "#1D1E22"},
    {"ComponentSand::arcM4", VeskTokens::ComponentSand::arcM4, "#34363D"},
    {"ComponentSand::arcM5", VeskTokens::ComponentSand::arcM5, "#4A4C54"},
    {"ComponentSand::arcM6", VeskTokens::ComponentSand::arcM6, "#2F3032"},
    {"Accent::indigo", VeskTokens::Accent::indigo, "#5E5CE6"},
    {"Accent::teal", VeskTokens::Accent::teal, "#40C8B8"},
    {"Accent::green", VeskTokens::Accent::green, "#30D158"},
    {"Accent::amber", VeskTokens::Accent::amber, "#FF9F0A"},
    {"Accent::pink", VeskTokens::Accent::pink, "#FF375F"},
};

// Holds the tokens that are plain doubles. The four arcHairlineAlpha rows belong to the component
// sets, whose other tokens are colours in colorRows, so the count for such a set draws on both
// tables.
const std::vector<NumberRow> numberRows = {
    {"ComponentDark::arcHairlineAlpha", VeskTokens::ComponentDark::arcHairlineAlpha, 0.55},
    {"ComponentLight::arcHairlineAlpha", VeskTokens::ComponentLight::arcHairlineAlpha, 0.82},
    {"ComponentMidnight::arcHairlineAlpha", VeskTokens::ComponentMidnight::arcHairlineAlpha, 0.6},
    {"ComponentSand::arcHairlineAlpha", VeskTokens::ComponentSand::arcHairlineAlpha, 0.82},
    {"Space::s0", VeskTokens::Space::s0, 0.0},
    {"Space::s4", VeskTokens::Space::s4, 4.0},
    {"Space::s8", VeskTokens::Space::s8, 8.0},
    {"Space::s12", VeskTokens::Space::s12, 12.0},
    {"Space::s16", VeskTokens::Space::s16, 16.0},
    {"Space::s20", VeskTokens::Space::s20, 20.0},
    {"Space::s24", VeskTokens::Space::s24, 24.0},
    {"Space::s32", VeskTokens::Space::s32, 32.0},
    {"Space::s40", VeskTokens::Space::s40, 40.0},
    {"Space::s48", VeskTokens::Space::s48, 48.0},
    {"Space::s56", VeskTokens::Space::s56, 56.0},
    {"Space::s64", VeskTokens::Space::s64, 64.0},
    {"Grid::screenMargin", VeskTokens::Grid::screenMargin, 16.0},
    {"Grid::heroMargin", VeskTokens::Grid::heroMargin, 24.0},
    {"Grid::rowInset", VeskTokens::Grid::rowInset, 16.0},
    {"Grid::rowIconSize", VeskTokens::Grid::rowIconSize, 24.0},
    {"Grid::rowIconGap", VeskTokens::Grid::rowIconGap, 12.0},
    {"Grid::rowTextInset", VeskTokens::Grid::rowTextInset, 52.0},
    {"Grid::sectionGap", VeskTokens::Grid::sectionGap, 24.0},
    {"Radius::square", VeskTokens::Radius::square, 0.0},
    {"Radius::icon", VeskTokens::Radius::icon, 6.0},
    {"Radius::sheetBtn", VeskTokens::Radius::sheetBtn, 12.0},
    {"Radius::std", VeskTokens::Radius::std, 14.0},
    {"Radius::card", VeskTokens::Radius::card, 18.0},
    {"Radius::toggle", VeskTokens::Radius::toggle, 16.0},
    {"Radius::sheet", VeskTokens::Radius::sheet, 24.0},
    {"Radius::pill", VeskTokens::Radius::pill, 999.0},
    {"Motion::Spring::arcStiffness", VeskTokens::Motion::Spring::arcStiffness, 400.0},
    {"Motion::Spring::arcDamping", VeskTokens::Motion::Spring::arcDamping, 1.0},
    {"TV::Reference::width", VeskTokens::TV::Reference::width, 1920.0},
    {"TV::Reference::height", VeskTokens::TV::Reference::height, 1080.0},
    {"TV::FontSize::largeTitle", VeskTokens::TV::FontSize::largeTitle, 76.0},
    {"TV::FontSize::title1", VeskTokens::TV::FontSize::title1, 57.0},
    {"TV::FontSize::title2", VeskTokens::TV::FontSize::title2, 38.0},
    {"TV::FontSize::title3", VeskTokens::TV::FontSize::title3, 48.0},
    {"TV::FontSize::headline", VeskTokens::TV::FontSize::headline, 29.0},
    {"TV::FontSize::body", VeskTokens::TV::FontSize::body, 29.0},
    {"TV::FontSize::callout", VeskTokens::TV::FontSize::callout, 25.0},
    {"TV::FontSize::subhead", VeskTokens::TV::FontSize::subhead, 25.0},
    {"TV::FontSize::footnote", VeskTokens::TV::FontSize::footnote, 23.0},
    {"TV::FontSize::caption1", VeskTokens::TV::FontSize::caption1, 23.0},
    {"TV::FontSize::caption2", VeskTokens::TV::FontSize::caption2, 23.0},
    {"TV::FontSize::eyebrow", VeskTokens::TV::FontSize::eyebrow, 23.0},
    {"TV::FontSize::mono", VeskTokens::TV::FontSize::mono, 23.0},
    {"TV::Inset::side", VeskTokens::TV::Inset::side, 96.0},
    {"TV::Inset::topBottom", VeskTokens::TV::Inset::topBottom, 60.0},
    {"TV::Focus::ringWidth", VeskTokens::TV::Focus::ringWidth, 3.0},
    {"TV::Focus::ringAlpha", VeskTokens::TV::Focus::ringAlpha, 0.85},
    {"TV::Focus::selectedRingAlpha", VeskTokens::TV::Focus::selectedRingAlpha, 0.5},
    {"TV::Focus::scaleMin", VeskTokens::TV::Focus::scaleMin, 1.05},
    {"TV::Focus::scaleMax", VeskTokens::TV::Focus::scaleMax, 1.06},
    {"TV::Focus::targetMin", VeskTokens::TV::Focus::targetMin, 56.0},
};

// Whole numbers, compared exactly as std::int64_t. Some names, such as breath and pulse, also
// occur among the easing curves, and only the prefix added later tells the two apart.
const std::vector<DurationRow> durationRows = {
    {"fade", VeskTokens::Motion::Duration::fade, 240},
    {"fadeShort", VeskTokens::Motion::Duration::fadeShort, 220},
    {"textFade", VeskTokens::Motion::Duration::textFade, 180},
    {"scrimIn", VeskTokens::Motion::Duration::scrimIn, 240},
    {"sheetUp", VeskTokens::Motion::Duration::sheetUp, 320},
    {"roomMount", VeskTokens::Motion::Duration::roomMount, 520},
    {"pulse", VeskTokens::Motion::Duration::pulse, 1600},
    {"breath", VeskTokens::Motion::Duration::breath, 3000},
    {"cinemaTotal", VeskTokens::Motion::Duration::cinemaTotal, 2200},
    {"cinemaSplashFade", VeskTokens::Motion::Duration::cinemaSplashFade, 180},
    {"cinemaGlyphStagger", VeskTokens::Motion::Duration::cinemaGlyphStagger, 70},
    {"cinemaReveal", VeskTokens::Motion::Duration::cinemaReveal, 600},
    {"skeletonPulse", VeskTokens::Motion::Duration::skeletonPulse, 2000},
    {"press", VeskTokens::Motion::Duration::press, 90},
    {"push", VeskTokens::Motion::Duration::push, 380},
    {"sweep", VeskTokens::Motion::Duration::sweep, 720},
    {"sheetRise", VeskTokens::Motion::Duration::sheetRise, 420},
    {"arcBreath", VeskTokens::Motion::Duration::arcBreath, 2000},
    {"stagger", VeskTokens::Motion::Duration::stagger, 90},
    {"staggerLong", VeskTokens::Motion::Duration::staggerLong, 120},
    {"spin", VeskTokens::Motion::Duration::spin, 1000},
    {"pingWave", VeskTokens::Motion::Duration::pingWave, 1200},
};

// Columns are size, line height, weight and letter spacing. Names such as title1 also exist under
// TV::FontSize with other values, 57 there against 28 here, so a row must refer to the right
// namespace.
const std::vector<TypeStyleRow> typeStyleRows = {
    {"largeTitle", VeskTokens::TypeScale::largeTitle, 34.0, 41.0, 700, 0.011},
    {"title1", VeskTokens::TypeScale::title1, 28.0, 34.0, 600, -0.018},
    {"title2", VeskTokens::TypeScale::title2, 22.0, 28.0, 600, -0.013},
    {"title3", VeskTokens::TypeScale::title3, 24.0, 30.0, 500, -0.015},
    {"headline", VeskTokens::TypeScale::headline, 17.0, 22.0, 600, -0.024},
    {"body", VeskTokens::TypeScale::body, 17.0, 22.0, 400, -0.024},
    {"callout", VeskTokens::TypeScale::callout, 15.0, 22.0, 400, std::nullopt},
    {"subhead", VeskTokens::TypeScale::subhead, 15.0, 20.0, 400, std::nullopt},
    {"footnote", VeskTokens::TypeScale::footnote, 13.0, 18.0, 400, std::nullopt},
    {"caption1", VeskTokens::TypeScale::caption1, 12.0, 16.0, 400, std::nullopt},
    {"caption2", VeskTokens::TypeScale::caption2, 11.0, 13.0, 400, std::nullopt},
    {"eyebrow", VeskTokens::TypeScale::eyebrow, 11.0, 14.0, 600, 0.08},
    {"mono", VeskTokens::TypeScale::mono, 13.0, 18.0, 500, std::nullopt},
};

// Columns are x1, y1, x2 and y2. The first and third values are positions along time and the
// others are progress, as in the usual cubic easing notation.
const std::vector<EasingRow> easingRows = {
    {"attention", VeskTokens::Motion::Easing::attention, 0.16, 1.0, 0.3, 1.0},
    {"snap", VeskTokens::Motion::Easing::snap, 0.32, 0.72, 0.0, 1.0},
    {"breath", VeskTokens::Motion::Easing::breath, 0.42, 0.0, 0.58, 1.0},
    {"pulse", VeskTokens::Motion::Easing::pulse, 0.4, 0.0, 0.6, 1.0},
};

// Components are plain ints rather than bytes so that a number such as 256 can be held and then
// refused, instead of wrapping round to 0. Alpha runs from 0 to 1.
struct ParsedColor {
  int r, g, b;
  double a;
};

// Reads a colour text in exactly the two forms the tokens are written in:
// "#RRGGBB" in upper-case hex, or "rgba(R,G,B,A)" with decimal components
// without leading zeros and A either 0 or two decimals.
std::optional<ParsedColor> parseColorText(std::string_view text) {
  // Both patterns are static, so they are built on the first call and reused for the hundreds of
  // rows. This one takes six upper-case digits and nothing more.
  static const std::regex hex("#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})");
  // The component group (0|[1-9][0-9]{0,2}) accepts 0 and 132 but not 010. It also lets 999
  // through, and the alpha group lets 1.99 through, so the ranges need a check of their own after
  // the match.
  static const std::regex rgba(R"(rgba\((0|[1-9][0-9]{0,2}),(0|[1-9][0-9]{0,2}),(0|[1-9][0-9]{0,2}),(0|[01]\.[0-9]{2})\))");
  // The match results point into the string they were made from, so the view is copied into a
  // named string that lives as long as they do.
  const std::string s(text);
  std::smatch m;
  if (std::regex_match(s, m, hex)) {
    // Each pair of digits is read in base 16: "#0A84FF" gives 0A = 10, 84 = 132 and FF = 255. This
    // form has no place for alpha, so the colour counts as opaque.
    return ParsedColor{std::stoi(m[1], nullptr, 16), std::stoi(m[2], nullptr, 16), std::stoi(m[3], nullptr, 16), 1.0};
  }
  if (std::regex_match(s, m, rgba)) {
    // Groups 1 to 3 are decimal components and group 4 is alpha. "rgba(10,132,255,0.12)" gives 10,
    // 132, 255 and the double nearest 0.12, the same one a literal 0.12 yields, which the exact
    // comparison in the test relies on.
    const ParsedColor c{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::strtod(m[4].str().c_str(), nullptr)};
    // Stops what the pattern cannot: "rgba(256,0,0,0.50)" has the right shape but a component
    // above 255.
    if (c.r > 255 || c.g > 255 || c.b > 255 || c.a > 1.0) return std::nullopt;
    return c;
  }
  // Neither form matched in full. Both matches cover the whole string, so leading or trailing
  // extra text ends up here too.
  return std::nullopt;
}

// Cuts at the last "::", so "Motion::Spring::arcDamping" gives "Motion::Spring" and "Dark::bg"
// gives "Dark". A name without "::" comes back whole. The result points into the argument's text,
// which therefore has to outlive it.
std::string_view setOf(std::string_view qualifiedName) {
  return qualifiedName.substr(0, qualifiedName.rfind("::"));
}

// A colour stores its value twice, as text and as numbers. The text is checked against the table
// first, then parsed and checked against the numbers, so changing only one of the two in the
// header is caught.
TEST(VeskTokens, EveryColorTextAgreesWithItsComponentsAndAlpha) {
  for (const ColorRow& row : colorRows) {
    // Adds the token's name to each failure reported in this pass of the loop; without it a failed
    // component could not be traced to its row.
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(row.color.raw, row.text);
    const std::optional<ParsedColor> parsed = parseColorText(row.color.raw);
    // ASSERT rather than EXPECT, because the lines below read through parsed. An unreadable text
    // therefore ends the test at that row and later rows are not checked.
    ASSERT_TRUE(parsed) << "unreadable colour text " << row.color.raw;
    EXPECT_EQ(row.color.r, parsed->r);
    EXPECT_EQ(row.color.g, parsed->g);
    EXPECT_EQ(row.color.b, parsed->b);
    // Exact comparison of doubles: the text "0.60" and the number 0.60 in the header have to round
    // to the same value.
    EXPECT_EQ(row.color.a, parsed->a);
    // The "#" form is for opaque colours only; a translucent one must say its alpha.
    EXPECT_EQ(row.color.raw.starts_with("#"), row.color.a == 1.0);
  }
}

// Keeps the reader strict, since the test above is only as strict as the reader. The spellings
// are, in order: lower-case hex, five digits, no "#", a leading zero, no digit before the point,
// spaces, a component over 255, and an alpha with one decimal.
TEST(VeskTokens, ColorTextReaderRefusesOtherSpellings) {
  for (const std::string_view text : {"#0a84ff", "#0A84F", "0A84FF", "rgba(010,132,255,0.12)", "rgba(10,132,255,.12)",
                                      "rgba(10, 132, 255, 0.12)", "rgba(256,0,0,0.50)", "rgba(0,0,0,0.5)"}) {
    EXPECT_FALSE(parseColorText(text)) << text;
  }
}

// Goes through the four tables without colours. EXPECT lets the loops run on, so one run reports
// every wrong token, each with its bare or qualified name.
TEST(VeskTokens, NumbersMatchTheirDefinitions) {
  for (const NumberRow& row : numberRows) EXPECT_EQ(row.value, row.expected) << row.name;
  for (const DurationRow& row : durationRows) EXPECT_EQ(row.value, row.expected) << row.name;
  for (const TypeStyleRow& row : typeStyleRows) {
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments. The same applies to the curves below.
    EXPECT_EQ(row.style, (VeskTypeStyle{row.size, row.lineHeight, row.weight, row.letterSpacing})) << row.name;
  }
  for (const EasingRow& row : easingRows) {
    EXPECT_EQ(row.curve, (VeskCubicBezier{row.x1, row.y1, row.x2, row.y2})) << row.name;
  }
}

// Every token the header declares, by its name inside VeskTokens
// ("Motion::Duration::fade"), read from the header's text.
std::set<std::string> declaredTokens() {
  // Without the variable the header is looked for below the current directory, so the test also
  // works when started from the root of the source tree.
  const char* source = std::getenv("VESK_SOURCE_DIR");
  const auto text = platform::readFile(std::filesystem::path(source ? source : ".") / "VeskKit" / "foundations" /
                                       "VeskTokens.hpp");
  // ASSERT macros only work in functions returning void, so the failure is recorded here and the
  // function returns on the next line. The empty set then also makes the caller's comparison fail.
  EXPECT_TRUE(text.has_value()) << "set VESK_SOURCE_DIR to the source tree";
  if (!text) return {};
  // Matches a whole line holding one plain name. A line such as "namespace a::b {" does not match,
  // and the enclosing namespace has to be opened in some such form, or its name would be put in
  // front of each token and nothing would match the tables.
  static const std::regex opens(R"(namespace (\w+) \{)");
  // A closing brace is recognized only with its trailing comment, spelled with two spaces before
  // the slashes. In the header those comments are therefore not decoration: if one is missing, its
  // namespace stays open for all names that follow.
  static const std::regex closes(R"(\}  // namespace (\w+))");
  // Takes the declared name, the word before "=" or "{". A line like "inline constexpr double s4 =
  // 4.0;" yields s4. The type may hold only word characters and colons, and the line must start in
  // the first column, so a declaration that is indented or split before its name is not seen.
  static const std::regex token(R"(inline constexpr [\w:]+ (\w+) *(=|\{).*)");
  std::set<std::string> names;
  // The namespaces open at the current line, outermost first.
  std::vector<std::string> scope;
  std::istringstream lines(*text);
  std::smatch m;
  // The match results point into line, so they have to be used before the next line is read; that
  // is why the name is copied out within the same pass.
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, opens)) {
      scope.push_back(m[1]);
    } else if (std::regex_match(line, m, closes)) {
      // The comment must name the innermost open namespace. The test for empty comes first because
      // back() on an empty vector is undefined.
      EXPECT_FALSE(scope.empty() || scope.back() != m[1]) << line;
      // Removes the innermost level even when the names differ, so a wrong comment is reported
      // without throwing off the nesting for the rest of the header.
      if (!scope.empty()) scope.pop_back();
    } else if (std::regex_match(line, m, token)) {
      std::string name;
      // With Motion and Duration open, a token fade becomes "Motion::Duration::fade".
      for (const auto& part : scope) name += part + "::";
      names.insert(name + m[1].str());
    }
  }
  return names;
}

// Two checks support each other: the names must match the header in both directions, and the
// counts must match fixed numbers. The counts also notice a token that vanishes from the header
// and the tables together, which the first check cannot.
TEST(VeskTokens, EverySetHoldsItsNumberOfTokens) {
  // The tables above name every token the header declares, and no other.
  std::set<std::string> listed;
  // emplace builds the std::string from the view; insert would not compile, because that
  // conversion is explicit.
  for (const ColorRow& row : colorRows) listed.emplace(row.name);
  for (const NumberRow& row : numberRows) listed.emplace(row.name);
  // These three tables hold bare names, so the namespace path is added to bring them into the form
  // declaredTokens returns.
  for (const TypeStyleRow& row : typeStyleRows) listed.insert("TypeScale::" + std::string(row.name));
  for (const EasingRow& row : easingRows) listed.insert("Motion::Easing::" + std::string(row.name));
  for (const DurationRow& row : durationRows) listed.insert("Motion::Duration::" + std::string(row.name));
  // Sets ignore the order of rows and declarations. A token missing from the tables and a row
  // unknown to the header both show up as a difference.
  EXPECT_EQ(declaredTokens(), listed);

  // Counts rows by namespace path. The keys are views into the row names, which are string
  // literals and live for the whole program.
  std::map<std::string_view, int> perSet;
  // Needed beside listed, which would silently swallow a second row with the same name. Colours
  // and numbers share this set, so a name in both tables is caught as well.
  std::set<std::string_view> names;
  for (const ColorRow& row : colorRows) {
    ++perSet[setOf(row.name)];
    EXPECT_TRUE(names.insert(row.name).second) << "listed twice: " << row.name;
  }
  // Adds to the same counters as the colours, which is how a component set reaches its full
  // number.
  for (const NumberRow& row : numberRows) {
    ++perSet[setOf(row.name)];
    EXPECT_TRUE(names.insert(row.name).second) << "listed twice: " << row.name;
  }
  // Each component set has 14 colours and one arcHairlineAlpha, which makes 15. TypeScale,
  // Motion::Easing and Motion::Duration do not appear here because their rows hold bare names;
  // their table sizes are checked below instead.
  const std::map<std::string_view, int> expected = {
      {"Dark", 44},          {"Light", 44},          {"Midnight", 44},        {"Sand", 44},
      {"ComponentDark", 15}, {"ComponentLight", 15}, {"ComponentMidnight", 15}, {"ComponentSand", 15},
      {"Accent", 5},         {"Space", 12},          {"Grid", 7},             {"Radius", 8},
      {"Motion::Spring", 2}, {"TV::Reference", 2},   {"TV::FontSize", 13},    {"TV::Inset", 2},
      {"TV::Focus", 6}};
  // Comparing whole maps also fails when a namespace turns up that is not expected at all.
  EXPECT_EQ(perSet, expected);
  EXPECT_EQ(typeStyleRows.size(), 13u);
  EXPECT_EQ(easingRows.size(), 4u);
  EXPECT_EQ(durationRows.size(), 22u);
  // 237 colours, 56 numbers, 13 type styles, 4 curves and 22 durations add up to 332.
  EXPECT_EQ(colorRows.size() + numberRows.size() + typeStyleRows.size() + easingRows.size() + durationRows.size(),
            332u);
}

// Colours that every theme set keeps equal to one another (or fixed); a typo
// in one cell of a set breaks the agreement even when the cell reads as a
// valid colour.
struct ThemeView {
  std::string_view name;
  // VESK_THEME_VIEW fills these by position. They all share one type, so two members swapped in
  // only one of the two places would still compile and the test would compare the wrong colours.
  VeskColor bg, settingsGroupedBg, settingsCardBg, blue, argon, onArgon, onError, tileBlue;
  VeskColor accentIndigoFill, accentTealFill, accentGreenFill, accentAmberFill, accentPinkFill;
};
// A namespace cannot be passed to a function or a template, hence a macro. For Dark, #ns gives the
// text "Dark" and VeskTokens::ns::bg becomes VeskTokens::Dark::bg. It is undefined again right
// after the test that uses it.
#define VESK_THEME_VIEW(ns)                                                                                          \
  ThemeView {                                                                                                        \
    #ns, VeskTokens::ns::bg, VeskTokens::ns::settingsGroupedBg, VeskTokens::ns::settingsCardBg, VeskTokens::ns::blue, \
        VeskTokens::ns::argon, VeskTokens::ns::onArgon, VeskTokens::ns::onError, VeskTokens::ns::tileBlue,          \
        VeskTokens::ns::accentIndigoFill, VeskTokens::ns::accentTealFill, VeskTokens::ns::accentGreenFill,          \
        VeskTokens::ns::accentAmberFill, VeskTokens::ns::accentPinkFill                                              \
  }

// Compares tokens with one another rather than with the tables, so a wrong value entered both in
// the header and in its row can still be noticed.
TEST(VeskTokens, EveryThemeSetKeepsItsCoincidingColoursEqual) {
  // The text belongs to the value, because colours compare by it too. White spelled in another way
  // would not be equal.
  const VeskColor white{0xFF, 0xFF, 0xFF, 1.0, "#FFFFFF"};
  for (const ThemeView& t : {VESK_THEME_VIEW(Dark), VESK_THEME_VIEW(Light), VESK_THEME_VIEW(Midnight),
                             VESK_THEME_VIEW(Sand)}) {
    SCOPED_TRACE(std::string(t.name));
    // The two agree within a theme but differ between themes: #0A84FF in Dark and Midnight,
    // #007AFF in Light and Sand.
    EXPECT_EQ(t.blue, t.argon);
    EXPECT_EQ(t.settingsGroupedBg, t.bg);
    // Fully transparent black in each theme, written with a bare 0 as alpha, the one spelling
    // without decimals that the colour reader accepts.
    EXPECT_EQ(t.settingsCardBg, (VeskColor{0, 0, 0, 0.0, "rgba(0,0,0,0)"}));
    EXPECT_EQ(t.onArgon, white);
    EXPECT_EQ(t.onError, white);
    // The same in all four themes, even in Light and Sand, where blue itself is #007AFF.
    EXPECT_EQ(t.tileBlue, (VeskColor{0x0A, 0x84, 0xFF, 1.0, "#0A84FF"}));
    // The fills have to follow the shared Accent set. The matching text colours vary by theme, as
    // teal does with #40C8B8 in Dark and #058579 in Light, and are left out of the view for that
    // reason.
    EXPECT_EQ(t.accentIndigoFill, VeskTokens::Accent::indigo);
    EXPECT_EQ(t.accentTealFill, VeskTokens::Accent::teal);
    EXPECT_EQ(t.accentGreenFill, VeskTokens::Accent::green);
    EXPECT_EQ(t.accentAmberFill, VeskTokens::Accent::amber);
    EXPECT_EQ(t.accentPinkFill, VeskTokens::Accent::pink);
  }
  // Holds for Light alone, where both are #FFFFFF; in Dark, for example, the surface is #1C1C1E on
  // a #000000 background.
  EXPECT_EQ(VeskTokens::Light::surface, VeskTokens::Light::bg);
}
#undef VESK_THEME_VIEW

// arcM3 is left out because it is the middle of the seven colours and has no partner to be
// compared with.
struct ArcView {
  std::string_view name;
  // Filled by position in VESK_ARC_VIEW, so the order here and there must stay the same; note the
  // step from m2 to m4.
  VeskColor arcHairline, m0, m1, m2, m4, m5, m6;
};
// Works like VESK_THEME_VIEW, with the component namespaces as arguments.
#define VESK_ARC_VIEW(ns)                                                                                           \
  ArcView {                                                                                                         \
    #ns, VeskTokens::ns::arcHairline, VeskTokens::ns::arcM0, VeskTokens::ns::arcM1, VeskTokens::ns::arcM2,           \
        VeskTokens::ns::arcM4, VeskTokens::ns::arcM5, VeskTokens::ns::arcM6                                          \
  }

// The seven arc colours must read the same from either end. ComponentMidnight runs #2A3350,
// #7C88B0, #CFD6F0, #FFFFFF and then back through the same three.
TEST(VeskTokens, ArcColorsAreSymmetricAndItsHairlineOpaque) {
  for (const ArcView& arc : {VESK_ARC_VIEW(ComponentDark), VESK_ARC_VIEW(ComponentLight),
                             VESK_ARC_VIEW(ComponentMidnight), VESK_ARC_VIEW(ComponentSand)}) {
    SCOPED_TRACE(std::string(arc.name));
    EXPECT_EQ(arc.m0, arc.m6);
    EXPECT_EQ(arc.m1, arc.m5);
    EXPECT_EQ(arc.m2, arc.m4);
    // The translucency of the hairline is held apart, in arcHairlineAlpha (0.55 in ComponentDark),
    // so the colour itself has to stay fully opaque.
    EXPECT_EQ(arc.arcHairline.a, 1.0);
  }
}
#undef VESK_ARC_VIEW

// Text begins after the row's inset, its icon and the gap: 16 + 24 + 12 = 52. All four are
// separate constants, so changing one of the parts means changing rowTextInset as well, and this
// test says so.
TEST(VeskTokens, GridTextInsetIsRowInsetPlusIconAndGap) {
  using namespace VeskTokens::Grid;
  EXPECT_EQ(rowTextInset, rowInset + rowIconSize + rowIconGap);
}

// Equality covers the components, alpha and the text, while the token's name plays no part: one
// value equals both argon and blue.
TEST(VeskTokens, ColorEqualityTakesTheTextIntoAccount) {
  const VeskColor argon{10, 132, 255, 1.0, "#0A84FF"};
  EXPECT_EQ(argon, VeskTokens::Dark::argon);
  EXPECT_EQ(argon, VeskTokens::Dark::blue);
  // The same colour on screen, but the spelling differs, and that alone makes it unequal.
  const VeskColor lowerCase{10, 132, 255, 1.0, "#0a84ff"};
  EXPECT_NE(lowerCase, VeskTokens::Dark::argon);
  EXPECT_NE(lowerCase, VeskTokens::Dark::blue);
  // The reverse case: the text agrees and only alpha differs. Extra parentheses are needed again
  // because of the commas.
  EXPECT_NE((VeskColor{10, 132, 255, 0.99, "#0A84FF"}), VeskTokens::Dark::argon);
}

// The accessors turn components from 0 to 255 into the range 0 to 1, while alpha is already in
// that range and is passed on unchanged.
TEST(VeskTokens, ComponentsScaleToUnitRange) {
  const VeskColor c{255, 0, 51, 0.5, "rgba(255,0,51,0.50)"};
  EXPECT_EQ(c.red(), 1.0);
  EXPECT_EQ(c.green(), 0.0);
  // 51 / 255 is exactly one fifth, so a single division rounds to the same double as the literal
  // 0.2. Multiplying by a rounded 1/255 could miss it in the last bit and fail this exact
  // comparison.
  EXPECT_EQ(c.blue(), 0.2);
  EXPECT_EQ(c.alpha(), 0.5);
  // 0.60 and 0.6 are the same number; the trailing zero survives only in the text, which the next
  // line checks.
  EXPECT_EQ(VeskTokens::Dark::fg2.alpha(), 0.6);
  EXPECT_EQ(VeskTokens::Dark::fg2.raw, "rgba(235,235,245,0.60)");
  EXPECT_EQ(VeskTokens::Light::settingsCardBg.alpha(), 0.0);
}

// Tries out equality itself, which the table tests rely on: if a field were left out of the
// comparison, wrong values in it would go unnoticed there.
TEST(VeskTokens, TypeStylesAndCurvesCompareEveryField) {
  EXPECT_EQ(VeskTokens::TypeScale::callout.letterSpacing, std::nullopt);
  EXPECT_EQ(VeskTokens::TypeScale::largeTitle.letterSpacing, 0.011);
  // A style without letter spacing differs from one with a spacing of zero, so the two must not be
  // folded together.
  EXPECT_NE((VeskTypeStyle{15, 22, 400, std::nullopt}), (VeskTypeStyle{15, 22, 400, 0.0}));
  EXPECT_EQ((VeskTypeStyle{15, 22, 400, std::nullopt}), VeskTokens::TypeScale::callout);
  EXPECT_EQ(VeskTokens::Motion::Easing::snap, (VeskCubicBezier{0.32, 0.72, 0.0, 1.0}));
  // Only the last coordinate differs, by 0.01, which shows that it takes part in the comparison
  // and that no tolerance is applied.
  EXPECT_NE(VeskTokens::Motion::Easing::snap, (VeskCubicBezier{0.32, 0.72, 0.0, 0.99}));
  EXPECT_EQ(VeskTokens::Radius::pill, 999.0);
}

// Each theme word maps to the family it is based on: midnight to dark and sand to light. The match
// is exact, so other letter case, a leading space or empty text gives no family, and neither does
// "system", which names no fixed look.
TEST(VeskTokens, FamilyOfThemeWords) {
  using VeskTokens::ThemeFamily;
  const std::vector<std::pair<std::string_view, std::optional<ThemeFamily>>> cases = {
      {"dark", ThemeFamily::dark},  {"midnight", ThemeFamily::dark}, {"light", ThemeFamily::light},
      {"sand", ThemeFamily::light}, {"system", std::nullopt},         {"Dark", std::nullopt},
      {"SAND", std::nullopt},       {" dark", std::nullopt},          {"", std::nullopt},
  };
  // The quotation marks in the message make a leading space or an empty word visible.
  for (const auto& [word, family] : cases) EXPECT_EQ(VeskTokens::family(word), family) << '"' << word << '"';

  // Every theme choice except following the system belongs to a family.
  for (const VeskThemeMode theme : allVeskThemeModes) {
    EXPECT_EQ(VeskTokens::family(rawValue(theme)).has_value(), theme != VeskThemeMode::system) << rawValue(theme);
  }
}

// Reads the names of the families themselves, not of themes. "midnight" and "sand" have a family
// through VeskTokens::family but are not families, so themeFamilyFromRawValue must refuse them.
TEST(VeskTokens, ThemeFamilyRawTextIsOnlyTheTwoFamilies) {
  using VeskTokens::ThemeFamily;
  EXPECT_EQ(rawValue(ThemeFamily::dark), "dark");
  EXPECT_EQ(rawValue(ThemeFamily::light), "light");
  EXPECT_EQ(VeskTokens::themeFamilyFromRawValue("dark"), ThemeFamily::dark);
  EXPECT_EQ(VeskTokens::themeFamilyFromRawValue("light"), ThemeFamily::light);
  // Themes that belong to a family, a wrong letter case, the word without a family and empty text
  // all give nothing instead of a default.
  for (const std::string_view word : {"midnight", "sand", "Light", "system", ""}) {
    EXPECT_EQ(VeskTokens::themeFamilyFromRawValue(word), std::nullopt) << word;
  }
}

}  // namespace
}  // namespace vesk
