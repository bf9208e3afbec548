#include "VeskWidgets/VeskWordmark.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/LanguageOverride.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "VeskWidgets/WidgetFavoriteRow.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"
#include "tests/support/FixtureBundle.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

std::shared_ptr<const platform::Bundle> languageFolder(const testing::FixtureBundle& fixture) {
  return platform::Bundle::open(fixture.path() / "en.lproj");
}

using platform::Color;
using platform::ElementReport;
using platform::LayoutTree;
using platform::Size;
using platform::View;
using platform::drawtest::bundleFonts;

TEST(VeskWordmark, FramesHeightTimesTheOutlineAspect) {
  struct Case {
    double height;
    Size size;
  };
  for (const Case& c : {Case{18, {161, 18}}, Case{72, {644, 72}}, Case{9, {80.5, 9}}, Case{12, {107.33333333333333, 12}},
                        Case{0, {0, 0}}}) {
    testing::FixtureBundle fixture;
    fixture.localization("en");
    // Offered far more than it needs: the frame is fixed.
    const auto tree = LayoutTree::make(VeskWordmark{c.height}.body(*languageFolder(fixture)), {1000.0, 1000.0}, bundleFonts());
    EXPECT_NEAR(tree.size().width, c.size.width, 1e-9) << c.height;
    EXPECT_NEAR(tree.size().height, c.size.height, 1e-9) << c.height;
  }
}

TEST(VeskWordmark, IsAnImageNamedByTheAppNameOfTheGivenBundle) {
  testing::FixtureBundle fixture;
  fixture.localization("en", {{"app_name", "Vesk Test"}});
  const View tagged = VeskWordmark{18}.body(*languageFolder(fixture)).accessibilityIdentifier("mark");
  const auto report = ElementReport::collect(LayoutTree::make(tagged, {}, bundleFonts()));
  ASSERT_EQ(report.accessibility.size(), 1u);
  EXPECT_EQ(report.accessibility[0].label, "Vesk Test");
  EXPECT_TRUE(report.accessibility[0].isImage);
  EXPECT_FALSE(report.accessibility[0].hidden);
}

TEST(VeskWordmark, FillsWithTheInheritedForegroundAndLeavesTheGapsClear) {
  testing::FixtureBundle fixture;
  fixture.localization("en");
  const Color ink = Color::dynamic({1, 0, 0, 1}, {0, 1, 0, 1});
  const auto tree =
      LayoutTree::make(VeskWordmark{72}.body(*languageFolder(fixture)).foregroundColor(ink), {}, bundleFonts());
  for (const auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
    const auto bitmap = platform::render(tree, {appearance, 1});
    // Design (184, 500) is the frame's origin: the K's stem spans x 714 to 727.
    const auto stem = bitmap.pixel(720 - 184, 36);
    const auto expected = ink.resolve(appearance);
    EXPECT_EQ(stem.alpha, 255);
    EXPECT_EQ(stem.red, 255 * expected.red);
    EXPECT_EQ(stem.green, 255 * expected.green);
    // Between the V and the E, and inside the E's bracket beside its bar.
    EXPECT_EQ(bitmap.pixel(340 - 184, 36).alpha, 0);
    EXPECT_EQ(bitmap.pixel(388 - 184, 520 - 500).alpha, 0);
  }
}

TEST(VeskWordmark, StretchesWithItsFrameOnlyThroughTheShape) {
  // The view keeps the aspect; a caller that frames it otherwise only moves it.
  testing::FixtureBundle fixture;
  fixture.localization("en");
  const auto tree = LayoutTree::make(VeskWordmark{18}.body(*languageFolder(fixture)).frame(300, 100), {}, bundleFonts());
  const auto report = ElementReport::collect(
      LayoutTree::make(VeskWordmark{18}.body(*languageFolder(fixture)).accessibilityIdentifier("w").frame(300, 100), {},
                       bundleFonts()));
  ASSERT_EQ(report.accessibility.size(), 1u);
  EXPECT_NEAR(report.accessibility[0].frame.width(), 161, 1e-9);
  EXPECT_NEAR(report.accessibility[0].frame.minX(), (300 - 161) / 2.0, 1e-9);
  EXPECT_EQ(tree.size(), (Size{300, 100}));
}

// The shared language override picks the bundle the host takes for a render
// (RoomSettings::shared()): texts follow it on the next one. Uses the
// assembled bundle (VESK_BUNDLE) and a throw-away standard defaults folder.
TEST(SharedLanguageOverride, WidgetTextsFollowItOnTheNextBuild) {
  testing::TemporaryDirectory config;
  // The host's read takes the shared preferences' accent too: keep that
  // store in memory.
  testing::ScopedEnvironment environment{{{"XDG_CONFIG_HOME", config.path().string()}, {"VESK_UIWALK", "1"}}};
  const auto& language = LanguageOverride::shared();

  WidgetSnapshot snapshot = WidgetSnapshot::signedOut(Date(), std::nullopt);
  snapshot.signedIn = true;
  const auto p = WidgetPresentation::resolve(snapshot);
  language->setCode("en");
  EXPECT_EQ(WidgetFavoriteRow::rows(p, RoomSettings::shared().bundle()).at(0).city, "Fastest server");
  language->setCode("ru");
  const RoomSettings russian = RoomSettings::shared();
  EXPECT_EQ(WidgetFavoriteRow::rows(p, russian.bundle()).at(0).city, "Самый быстрый сервер");

  const auto report = ElementReport::collect(
      LayoutTree::make(VeskWordmark{18}.body(russian.bundle()).accessibilityIdentifier("w"), {}, bundleFonts()));
  EXPECT_EQ(report.accessibility.at(0).label, "Vesk");
  language->setCode(std::nullopt);
}

}  // namespace
}  // namespace vesk
