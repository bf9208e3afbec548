/*
 * Checks how the room palette turns design tokens into colours that depend on the appearance and
 * on a process-wide theme. A palette colour looks up its token when it is resolved, so the tests
 * set the theme, resolve for dark or light, and compare with the token or with literal channel
 * values. Since the theme is shared state, a fixture resets it after each test. The last two tests
 * cover the identity and equality of colours, and resolving while another thread changes the
 * theme.
 */
#include "VeskWidgets/RoomPalette.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using platform::Appearance;
using platform::Color;
using platform::RGBA;
namespace T = VeskTokens;

// Scales 0 to 255 channels to the unit range but takes alpha as it is: 0x1C is 28, so it becomes
// 28 / 255, about 0.11.
RGBA rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// Every test leaves the process-wide theme as it found it.
class RoomPaletteTest : public ::testing::Test {
 protected:
  // This also runs after a failed assertion, so a theme set by one test can't reach the next one,
  // whatever order the tests run in.
  void TearDown() override { RoomPalette::setTheme(VeskThemeMode::system); }
};

TEST_F(RoomPaletteTest, ThemeStartsAtSystem) { EXPECT_EQ(RoomPalette::theme(), VeskThemeMode::system); }

TEST_F(RoomPaletteTest, SevenColoursFollowTheAppearanceUnderTheSystemTheme) {
  struct Case {
    const char* name;
    const Color& color;
    T::VeskColor dark, light;
  };
  const Case cases[] = {
      {"surface", RoomPalette::surface(), T::Dark::surface, T::Light::surface},
      {"hairline", RoomPalette::hairline(), T::Dark::hairline, T::Light::hairline},
      {"fg", RoomPalette::fg(), T::Dark::fg, T::Light::fg},
      {"fg2", RoomPalette::fg2(), T::Dark::fg2, T::Light::fg2},
      {"fg3", RoomPalette::fg3(), T::Dark::fg3, T::Light::fg3},
      {"argon", RoomPalette::argon(), T::Dark::argon, T::Light::argon},
      {"green", RoomPalette::green(), T::Dark::green, T::Light::green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.resolve(Appearance::dark), RoomPalette::rgba(c.dark));
    EXPECT_EQ(c.color.resolve(Appearance::light), RoomPalette::rgba(c.light));
  }
  // The table compares colours with the tokens themselves and would still pass if a token's value
  // changed. These literals pin some of the values.
  EXPECT_EQ(RoomPalette::surface().dark(), rgb(0x1C, 0x1C, 0x1E));
  EXPECT_EQ(RoomPalette::surface().light(), rgb(0xFF, 0xFF, 0xFF));
  // The token's alpha passes unchanged, the channels are divided by 255.
  EXPECT_EQ(RoomPalette::fg2().dark(), rgb(235, 235, 245, 0.60));
  EXPECT_EQ(RoomPalette::fg3().light(), rgb(60, 60, 67, 0.74));
}

TEST_F(RoomPaletteTest, ThemeSelectionRule) {
  struct Case {
    VeskThemeMode theme;
    Appearance appearance;
    T::VeskColor expected;
  };
  // Midnight replaces the token in the dark appearance only, and sand in the light one only.
  // Midnight drawn light therefore falls back to the light surface, and sand drawn dark to the
  // dark surface.
  const Case cases[] = {
      {VeskThemeMode::system, Appearance::dark, T::Dark::surface},
      {VeskThemeMode::system, Appearance::light, T::Light::surface},
      // The theme never forces an appearance.
      {VeskThemeMode::light, Appearance::dark, T::Dark::surface},
      {VeskThemeMode::dark, Appearance::light, T::Light::surface},
      {VeskThemeMode::midnight, Appearance::dark, T::Midnight::surface},
      {VeskThemeMode::midnight, Appearance::light, T::Light::surface},
      {VeskThemeMode::sand, Appearance::light, T::Sand::surface},
      {VeskThemeMode::sand, Appearance::dark, T::Dark::surface},
  };
  const Color surface = RoomPalette::surface();  // made before the theme changes: it resolves at draw time
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.theme)) + (c.appearance == Appearance::dark ? " dark" : " light"));
    RoomPalette::setTheme(c.theme);
    EXPECT_EQ(surface.resolve(c.appearance), RoomPalette::rgba(c.expected));
    // Comparing addresses asks for more than equal values: the same inputs must select the same
    // token object both times.
    EXPECT_EQ(&RoomPalette::selectToken(c.appearance == Appearance::dark, c.theme, T::Dark::surface,
                                        T::Light::surface, T::Midnight::surface, T::Sand::surface),
              &RoomPalette::selectToken(c.appearance == Appearance::dark, c.theme, T::Dark::surface,
                                        T::Light::surface, T::Midnight::surface, T::Sand::surface));
  }
}

TEST_F(RoomPaletteTest, AccentFillsInBothAppearances) {
  struct Case {
    VeskAccent accent;
    RGBA dark, light;
  };
  // Blue is the one accent here whose dark and light fills differ; the other five give one value
  // twice.
  const Case cases[] = {
      {VeskAccent::blue, rgb(0x0A, 0x84, 0xFF), rgb(0x00, 0x7A, 0xFF)},
      {VeskAccent::indigo, rgb(0x5E, 0x5C, 0xE6), rgb(0x5E, 0x5C, 0xE6)},
      {VeskAccent::teal, rgb(0x40, 0xC8, 0xB8), rgb(0x40, 0xC8, 0xB8)},
      {VeskAccent::green, rgb(0x30, 0xD1, 0x58), rgb(0x30, 0xD1, 0x58)},
      {VeskAccent::amber, rgb(0xFF, 0x9F, 0x0A), rgb(0xFF, 0x9F, 0x0A)},
      {VeskAccent::pink, rgb(0xFF, 0x37, 0x5F), rgb(0xFF, 0x37, 0x5F)},
  };
  for (const VeskThemeMode theme : allVeskThemeModes) {
    // The whole table is repeated under each theme, because an accent fill must come out the same
    // whichever theme is set.
    RoomPalette::setTheme(theme);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rawValue(c.accent)) + " under " + std::string(rawValue(theme)));
      const Color fill = RoomPalette::accentFill(c.accent);
      // Only blue follows the theme (midnight's argon equals dark's; sand's equals light's).
      EXPECT_EQ(fill.resolve(Appearance::dark), c.dark);
      EXPECT_EQ(fill.resolve(Appearance::light), c.light);
    }
  }
}

TEST_F(RoomPaletteTest, PaletteColoursAreMadeOnceAndAccentFillsAreEqualCopies) {
  // Equal addresses show that the accessor hands out one stored colour rather than building a new
  // one on each call.
  EXPECT_EQ(&RoomPalette::surface(), &RoomPalette::surface());
  EXPECT_EQ(RoomPalette::surface(), RoomPalette::surface());
  EXPECT_TRUE(RoomPalette::surface().isProvided());
  // Same tokens, different provider: a different dynamic colour.
  EXPECT_NE(RoomPalette::dynamicColor(T::Dark::surface, T::Light::surface, T::Midnight::surface, T::Sand::surface),
            RoomPalette::surface());
  EXPECT_NE(RoomPalette::surface(), RoomPalette::hairline());
  // The blue fill is the argon colour itself, so it compares equal although dynamic colours with
  // different providers don't.
  EXPECT_EQ(RoomPalette::accentFill(VeskAccent::blue), RoomPalette::argon());
  EXPECT_EQ(RoomPalette::accentFill(VeskAccent::pink), RoomPalette::accentFill(VeskAccent::pink));
  EXPECT_NE(RoomPalette::accentFill(VeskAccent::pink), RoomPalette::accentFill(VeskAccent::amber));
  // Opacity keeps the provider and scales what it resolves to.
  const Color faded = RoomPalette::surface().opacity(0.5);
  EXPECT_NE(faded, RoomPalette::surface());
  EXPECT_EQ(faded, RoomPalette::surface().opacity(0.5));
  // The dark surface has alpha 1, so an opacity of 0.5 resolves to 1 * 0.5.
  EXPECT_DOUBLE_EQ(faded.resolve(Appearance::dark).alpha, 0.5);
}

TEST_F(RoomPaletteTest, ColoursResolveWhileAnotherThreadSetsTheTheme) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      RoomPalette::setTheme(VeskThemeMode::midnight);
      RoomPalette::setTheme(VeskThemeMode::system);
    }
  });
  // In the dark appearance the writer's two themes allow just these two surfaces. A value that
  // mixed channels from both would match neither and fail.
  const RGBA allowed[] = {RoomPalette::rgba(T::Dark::surface), RoomPalette::rgba(T::Midnight::surface)};
  for (int i = 0; i < 2000; ++i) {
    const RGBA value = RoomPalette::surface().resolve(Appearance::dark);
    ASSERT_TRUE(value == allowed[0] || value == allowed[1]);
  }
  // The writer loops until it sees this flag, so it must be set before the join or the join would
  // never return. The writer ends its last pass by setting the system theme.
  stop = true;
  writer.join();
}

}  // namespace
}  // namespace vesk
