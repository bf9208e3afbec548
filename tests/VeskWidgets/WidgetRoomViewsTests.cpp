#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include "VeskWidgets/WidgetActionControl.hpp"
#include "VeskWidgets/WidgetFavoriteRow.hpp"
#include "VeskWidgets/WidgetRoomArc.hpp"
#include "VeskWidgets/WidgetRoomFit.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"
#include "tests/support/FixtureBundle.hpp"

namespace vesk {

void PrintTo(const WidgetFavoriteRow& r, std::ostream* os) {
  *os << "{bolt " << r.bolt << ", \"" << r.city << "\", \"" << r.countryCode << "\", \"" << r.country
      << "\", current " << r.current << "}";
}

namespace {

using platform::Color;
using platform::ElementReport;
using platform::LayoutTree;
using platform::Path;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;
using platform::drawtest::bundleFonts;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

ElementReport reportOf(const View& view, Size offered) {
  return ElementReport::collect(LayoutTree::make(view, {offered.width, offered.height}, bundleFonts()));
}

void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
  EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// --- Fitting a room ---

TEST(WidgetRoomFit, ScaleIsTheSmallerRatioOrOneWhenAnySideIsNotPositive) {
  struct Case {
    Size room, available;
    double scale;
  };
  const Case cases[] = {
      {{338, 158}, {338, 158}, 1},
      {{338, 158}, {676, 200}, 200.0 / 158},
      {{338, 158}, {169, 300}, 0.5},
      {{158, 158}, {170, 170}, 170.0 / 158},
      {{158, 158}, {329, 155}, 155.0 / 158},
      {{338, 158}, {0, 0}, 1},
      {{338, 158}, {338, 0}, 1},
      {{338, 158}, {-338, 158}, 1},
      {{0, 158}, {338, 158}, 1},
      {{338, -1}, {338, 158}, 1},
      {{nan, 158}, {338, 158}, 1},
      {{338, 158}, {338, nan}, 1},
      {{338, 158}, {platform::infinity, 316}, 2},
      // Unbounded both ways: drawing at an infinite scale would draw nothing.
      {{338, 158}, {platform::infinity, platform::infinity}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(WidgetRoomFit::scale(c.room, c.available), c.scale)
        << c.room.width << "x" << c.room.height << " in " << c.available.width << "x" << c.available.height;
  }
}

View room(double width, double height) {
  return View::color(Color::black()).frame(width, height).accessibilityIdentifier("room");
}

TEST(WidgetRoomFit, CentresTheUniformlyScaledRoomInTheOfferedSpace) {
  struct Case {
    Size room, offered;
    Rect drawn;
  };
  const double s = 200.0 / 158;
  const Case cases[] = {
      {{338, 158}, {338, 158}, Rect(0, 0, 338, 158)},
      // Equal margins left and right; the height sets the scale.
      {{338, 158}, {676, 200}, Rect((676 - 338 * s) / 2, 0, 338 * s, 200)},
      // Equal margins above and below; the width sets the scale.
      {{158, 158}, {316, 400}, Rect(0, 42, 316, 316)},
      // Nothing to scale by: the room keeps its design size, centred.
      {{0, 158}, {100, 100}, Rect(50, -29, 0, 158)},
  };
  for (const Case& c : cases) {
    const WidgetRoomFit fit(c.room, [&](const platform::FontLibrary&, const platform::Environment&) { return room(c.room.width, c.room.height); });
    const auto report = reportOf(fit.body(), c.offered);
    ASSERT_EQ(report.accessibility.size(), 1u);
    expectRectNear(report.accessibility[0].frame, c.drawn);
  }
}

TEST(WidgetRoomFit, LaysTheRoomOutAtItsDesignSizeAndMakesItAnewForEachSize) {
  int made = 0;
  const WidgetRoomFit fit({100, 50}, [&](const platform::FontLibrary& fonts, const platform::Environment&) {
    ++made;
    EXPECT_EQ(&fonts, &bundleFonts()) << "the room is made with the fonts it is laid out with";
    // A text in the room wraps at the design width, not the drawn one.
    return View::text("one two three four five six seven eight")
        .frame(100, 50, platform::Alignment::topLeading())
        .accessibilityIdentifier("room");
  });
  const auto small = LayoutTree::make(fit.body(), {100.0, 50.0}, bundleFonts());
  const auto large = LayoutTree::make(fit.body(), {400.0, 200.0}, bundleFonts());
  EXPECT_EQ(made, 2);
  const auto find = [](const LayoutTree& tree) {
    const LayoutTree::Node* at = tree.root();
    while (at->text == nullptr) at = &at->children.front();
    return at;
  };
  EXPECT_EQ(find(small)->text->lineCount(), find(large)->text->lineCount());
  EXPECT_EQ(find(small)->frame.size, find(large)->frame.size);
  EXPECT_NEAR(find(large)->drawnFrame().width(), 4 * find(small)->drawnFrame().width(), 1e-9);
}

// --- The action control ---

TEST(WidgetActionControl, ShowsItsLabelUnchangedForEveryAction) {
  for (const auto status : {TunnelStateKind::disconnected, TunnelStateKind::connected, TunnelStateKind::connecting}) {
    for (const bool signedIn : {false, true}) {
      WidgetSnapshot snapshot = WidgetSnapshot::signedOut(Date(), std::nullopt);
      snapshot.signedIn = signedIn;
      snapshot.status = status;
      const View label = View::color(Color::white()).frame(20, 10).accessibilityIdentifier("label");
      const WidgetActionControl control(WidgetPresentation::resolve(snapshot), [&] { return label; });
      EXPECT_EQ(control.body().node(), label.node());
    }
  }
}

// --- Favourite rows ---

WidgetPresentation presentation(bool signedIn, TunnelStateKind status, std::optional<std::string> city = {},
                                std::optional<std::string> code = {}, std::optional<std::string> country = {}) {
  WidgetSnapshot snapshot = WidgetSnapshot::signedOut(Date(), std::nullopt);
  snapshot.signedIn = signedIn;
  snapshot.status = status;
  snapshot.city = std::move(city);
  snapshot.countryCode = std::move(code);
  snapshot.country = std::move(country);
  return WidgetPresentation::resolve(snapshot);
}

// A language folder opened on its own, as the language override hands it out.
std::shared_ptr<const platform::Bundle> languageFolder(const testing::FixtureBundle& fixture) {
  return platform::Bundle::open(fixture.path() / "en.lproj");
}

class WidgetFavoriteRows : public ::testing::Test {
 protected:
  WidgetFavoriteRows() { fixture.localization("en", {{"widget_chip_fastest", "Fastest"}}); }
  std::shared_ptr<const platform::Bundle> open() const { return languageFolder(fixture); }
  testing::FixtureBundle fixture;
};

TEST_F(WidgetFavoriteRows, SignedOutGivesNoRowsWhateverThePlace) {
  const auto bundle = open();
  EXPECT_TRUE(WidgetFavoriteRow::rows(presentation(false, TunnelStateKind::connected, "Falkenstein", "DE"), *bundle)
                  .empty());
}

TEST_F(WidgetFavoriteRows, FastestRowFirstAndAtMostOneCurrent) {
  const auto bundle = open();
  const WidgetFavoriteRow fastest{true, "Fastest", "", "", false};
  const WidgetFavoriteRow fastestCurrent{true, "Fastest", "", "", true};
  struct Case {
    WidgetPresentation p;
    std::vector<WidgetFavoriteRow> rows;
  };
  const Case cases[] = {
      {presentation(true, TunnelStateKind::disconnected), {fastest}},
      {presentation(true, TunnelStateKind::connecting), {fastest}},
      {presentation(true, TunnelStateKind::connected), {fastestCurrent}},
      {presentation(true, TunnelStateKind::reconnecting), {fastestCurrent}},
      {presentation(true, TunnelStateKind::connected, "Falkenstein", "DE", "Germany"),
       {fastest, {false, "Falkenstein", "de", "Germany", true}}},
      {presentation(true, TunnelStateKind::disconnected, "Falkenstein", "DE"),
       {fastest, {false, "Falkenstein", "de", "", false}}},
      {presentation(true, TunnelStateKind::connected, "Edinburgh", "GB-SCT"),
       {fastest, {false, "Edinburgh", "gb-sct", "", true}}},
      // Full lower-casing, the same in every locale (no dotless i).
      {presentation(true, TunnelStateKind::connected, "\u0130stanbul", "TR\u0130"),
       {fastest, {false, "\u0130stanbul", "tri\u0307", "", true}}},
      // A city without a code still gets its row.
      {presentation(true, TunnelStateKind::connected, "Somewhere"), {fastest, {false, "Somewhere", "", "", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidgetFavoriteRow::rows(c.p, *bundle), c.rows) << (c.p.city ? *c.p.city : "no city");
  }
}

TEST_F(WidgetFavoriteRows, LabelFallsBackToTheKeyWhenTheTableLacksIt) {
  testing::FixtureBundle empty;
  empty.localization("en");
  const auto rows = WidgetFavoriteRow::rows(presentation(true, TunnelStateKind::connected), *languageFolder(empty));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].city, "widget_chip_fastest");
}

// --- The status arc ---

const Rect kRegion(215, 311, 593, 153);

TEST(WidgetRoomArcShape, EmptyWhenTheViewBoxHasNoArea) {
  for (const Rect& box : {Rect(215, 311, 0, 153), Rect(215, 311, 593, 0), Rect(0, 0, nan, 10), Rect(0, 0, 10, nan)}) {
    EXPECT_TRUE(WidgetRoomArcShape{box}.path(Rect(0, 0, 62, 16)).isEmpty());
  }
}

TEST(WidgetRoomArcShape, IsTheOneClosedCrescentOfTheDesign) {
  // A rectangle equal to the region draws the design coordinates unchanged.
  const Path path = WidgetRoomArcShape{kRegion}.path(kRegion);
  using Kind = Path::ElementKind;
  const std::vector<Path::Element> expected{
      {Kind::move, {{225, 444}}},
      {Kind::cubicCurve, {{395, 292}, {628, 292}, {798, 444}}},
      {Kind::line, {{798, 443}}},
      {Kind::cubicCurve, {{628, 378}, {395, 378}, {225, 444}}},
      {Kind::close, {}},
  };
  ASSERT_EQ(path.elements().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(path.elements()[i].kind, expected[i].kind) << i;
    for (int k = 0; k < Path::pointCount(expected[i].kind); ++k) {
      EXPECT_NEAR(path.elements()[i].points[k].x, expected[i].points[k].x, 1e-9) << i;
      EXPECT_NEAR(path.elements()[i].points[k].y, expected[i].points[k].y, 1e-9) << i;
    }
  }
}

// The crescent's extent: the tips and the outer curve's peak (at t = 0.5 the
// outer edge reaches y = 444 − 0.75 × 152 = 330).
Rect crescentExtent(const Path& path) {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  const Point start = path.elements()[0].points[0];
  const Point tip = path.elements()[1].points[2];
  const auto& c = path.elements()[1].points;
  const Point peak{(start.x + 3 * c[0].x + 3 * c[1].x + tip.x) / 8, (start.y + 3 * c[0].y + 3 * c[1].y + tip.y) / 8};
  for (const Point p : {start, tip, peak}) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

TEST(WidgetRoomArcShape, FitsTheRegionUniformlyAndCentresIt) {
  // The rooms' frame has nearly the region's proportions: the width sets the
  // scale and the region fills the frame's width.
  const double s = 62.0 / 593;
  struct Case {
    Rect rect;
    double scale, dx, dy;
  };
  const Case cases[] = {
      {Rect(0, 0, 593, 153), 1, 0, 0},
      {Rect(10, 20, 1186, 306), 2, 0, 0},
      {Rect(0, 0, 62, 16), s, 0, (16 - 153 * s) / 2},
      // Twice as wide as the region's proportions: centred horizontally.
      {Rect(0, 0, 1186, 153), 1, 296.5, 0},
      {Rect(5, 0, 593, 306), 1, 0, 76.5},
  };
  const Rect design = crescentExtent(WidgetRoomArcShape{kRegion}.path(kRegion));
  for (const Case& c : cases) {
    const Rect drawn = crescentExtent(WidgetRoomArcShape{kRegion}.path(c.rect));
    const Rect expected(c.rect.minX() + c.dx + (design.minX() - kRegion.minX()) * c.scale,
                        c.rect.minY() + c.dy + (design.minY() - kRegion.minY()) * c.scale, design.width() * c.scale,
                        design.height() * c.scale);
    expectRectNear(drawn, expected);
  }
}

TEST(WidgetRoomArc, FillsTheCrescentWithItsColourInItsFrame) {
  const Color argon = Color::dynamic({0, 0.5, 1, 1}, {0.2, 0.6, 1, 1});
  const View arc = WidgetRoomArc{kRegion, argon}.body().frame(62, 16);
  const auto tree = LayoutTree::make(arc, {}, bundleFonts());
  EXPECT_EQ(tree.size(), (Size{62, 16}));
  for (const auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
    const auto bitmap = platform::render(tree, {appearance, 4});
    // At the middle: inside the band (design y 330 to 394.5), and below it.
    const double s = 62.0 / 593;
    const auto band = bitmap.pixel(31 * 4, static_cast<int>(std::lround(((16 - 153 * s) / 2 + (362 - 311) * s) * 4)));
    const auto hollow = bitmap.pixel(31 * 4, 15 * 4);
    const auto expected = argon.resolve(appearance);
    EXPECT_EQ(band.alpha, 255);
    EXPECT_NEAR(band.blue, 255 * expected.blue, 1);
    EXPECT_NEAR(band.red, 255 * expected.red, 1);
    EXPECT_EQ(hollow.alpha, 0);
  }
}

}  // namespace
}  // namespace vesk
