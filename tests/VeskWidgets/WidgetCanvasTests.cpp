#include "VeskWidgets/WidgetCanvas.hpp"

#include <gtest/gtest.h>

#include "VeskWidgets/RoomPalette.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk {
namespace {

using platform::Appearance;
using platform::RGBA;
namespace T = VeskTokens;

RGBA rgba(const T::VeskColor& token) { return {token.r / 255.0, token.g / 255.0, token.b / 255.0, token.a}; }

TEST(WidgetCanvas, SmallFamilyShowsTheRoomSurfaceOthersThePageBackground) {
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color(), RoomPalette::surface());
  for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
    const auto color = WidgetCanvas{family}.color();
    EXPECT_EQ(color.resolve(Appearance::dark), rgba(T::Dark::bg));
    EXPECT_EQ(color.resolve(Appearance::light), rgba(T::Light::bg));
  }
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color().resolve(Appearance::dark), rgba(T::Dark::surface));
  EXPECT_EQ(WidgetCanvas{WidgetFamily::systemSmall}.color().resolve(Appearance::light), rgba(T::Light::surface));
}

TEST(WidgetCanvas, FillsTheWholeWidget) {
  const auto tree =
      platform::LayoutTree::make(WidgetCanvas{WidgetFamily::systemMedium}.body(), {338.0, 158.0},
                                 platform::drawtest::bundleFonts());
  EXPECT_EQ(tree.size(), (platform::Size{338, 158}));
  const auto dark = platform::render(tree, {Appearance::dark, 1});
  EXPECT_EQ(dark.pixel(0, 0), (platform::Pixel{0, 0, 0, 255}));
  EXPECT_EQ(dark.pixel(337, 157), (platform::Pixel{0, 0, 0, 255}));
  const auto small = platform::render(
      platform::LayoutTree::make(WidgetCanvas{WidgetFamily::systemSmall}.body(), {158.0, 158.0},
                                 platform::drawtest::bundleFonts()),
      {Appearance::dark, 1});
  EXPECT_EQ(small.pixel(100, 100), (platform::Pixel{0x1C, 0x1C, 0x1E, 255}));
}

}  // namespace
}  // namespace vesk
