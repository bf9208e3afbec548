/*
 * Checks the background colour WidgetCanvas picks for a family and that it covers the whole
 * widget, first on the colour value and then on rendered pixels.
 */
#include "VeskWidgets/WidgetCanvas.hpp"

#include <gtest/gtest.h>

#include "VeskWidgets/RoomPalette.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk {
namespace {

using platform::Appearance;
using platform::RGBA;
// Turns 8-bit channels into fractions, e.g. 0x1C = 28 gives 28 / 255, about 0.11. The divisor is a
// double because integer division would make every value below 255 zero.
RGBA opaque(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

TEST(WidgetCanvas, SmallFamilyShowsTheRoomSurfaceOthersThePageBackground) {
  const RGBA black = opaque(0x00, 0x00, 0x00), white = opaque(0xFF, 0xFF, 0xFF), graphite = opaque(0x1C, 0x1C, 0x1E);
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color(), RoomPalette::surface());
  for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
    const auto color = WidgetCanvas{family}.color();
    EXPECT_EQ(color.resolve(Appearance::dark), black);
    EXPECT_EQ(color.resolve(Appearance::light), white);
  }
  // Only dark mode tells the two backgrounds apart, graphite against black; in light mode both are
  // white.
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color().resolve(Appearance::dark), graphite);
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color().resolve(Appearance::light), white);
}

TEST(WidgetCanvas, FillsTheWholeWidget) {
  const auto tree =
      platform::LayoutTree::make(WidgetCanvas{WidgetFamily::systemMedium}.body(), {338.0, 158.0},
                                 platform::drawtest::bundleFonts());
  EXPECT_EQ(tree.size(), (platform::Size{338, 158}));
  const auto dark = platform::render(tree, {Appearance::dark, 1});
  EXPECT_EQ(dark.pixel(0, 0), (platform::Pixel{0, 0, 0, 255}));
  // At scale 1 the bitmap is 338x158, so (337, 157) is the last pixel; with (0, 0) it shows that
  // opposite corners are painted.
  EXPECT_EQ(dark.pixel(337, 157), (platform::Pixel{0, 0, 0, 255}));
  const auto small = platform::render(
      platform::LayoutTree::make(WidgetCanvas{WidgetFamily::systemSmall}.body(), {158.0, 158.0},
                                 platform::drawtest::bundleFonts()),
      {Appearance::dark, 1});
  EXPECT_EQ(small.pixel(100, 100), (platform::Pixel{0x1C, 0x1C, 0x1E, 255}));
}

}  // namespace
}  // namespace vesk
