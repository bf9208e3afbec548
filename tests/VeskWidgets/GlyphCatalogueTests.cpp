/*
 * Checks the glyph catalogue, the ordered list of outline and solid pairs from
 * SolidGlyph::counterparts(), against a table written out by hand. The describe overloads turn a
 * shape or layer into a short string and the table holds the same strings, so a mismatch shows up
 * as readable text. Other tests build the platform path of each catalogue shape to see that it
 * parses and stays inside its view box, and pin which rows may be equal. The rest cover lookup by
 * value, where the first row with an equal outline decides the solid or the name.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomGlyphShape.hpp"
#include "VeskWidgets/SVGPath.hpp"
#include "tests/VeskWidgets/PathDescription.hpp"

namespace vesk {
namespace {

// Reduces a shape to its kind and style and leaves out coordinates and fill colour, so the table
// states structure and not geometry. A path with a 1.6 stroke, round caps, miter joins and dashes
// of 1.6 and 2.4 becomes "path stroke 1.6 round/miter dash 1.6 2.4".
std::string describe(const GlyphShape& shape) {
  // Whatever is neither a path nor a circle is reported as a rect, so a further geometry kind
  // would need its own branch here.
  std::string out = std::holds_alternative<GlyphShape::Path>(shape.geometry)     ? "path"
                    : std::holds_alternative<GlyphShape::Circle>(shape.geometry) ? "circle"
                                                                                 : "rect";
  // A shape without a stroke counts as filled. The return also guards the dereference of the
  // optional stroke below.
  if (!shape.stroke) return out + " fill";
  const GlyphStroke& s = *shape.stroke;
  out += fmt::format(" stroke {:g}", s.width);
  // Cap and join are printed together, and only when at least one is not round, so a bare "stroke
  // 1.6" in the table means round caps and round joins.
  if (s.cap != GlyphStroke::Cap::round || s.join != GlyphStroke::Join::round) {
    // Both lists are indexed by enumerator value, so they must follow the numbering of Cap and
    // Join.
    static const char* caps[] = {"butt", "round", "square"};
    static const char* joins[] = {"miter", "round", "bevel"};
    out += fmt::format(" {}/{}", caps[static_cast<int>(s.cap)], joins[static_cast<int>(s.join)]);
  }
  if (!s.dash.empty()) {
    out += " dash";
    for (double d : s.dash) out += fmt::format(" {:g}", d);
  }
  return out;
}

// Wraps the shape description: "knockout" goes in front, "even-odd" and the paint name behind, as
// in "path stroke 4.2 round/miter argon". A layer without a paint adds no name, so a paint that
// appears unexpectedly fails the comparison too.
std::string describe(const SolidGlyph::Layer& layer) {
  std::string out = (layer.knockout ? "knockout " : "") + describe(layer.shape);
  if (layer.evenOdd) out += " even-odd";
  if (layer.paint) {
    // Indexed by the paint's enumerator value, so the order here must match that numbering.
    static const char* paints[] = {"argon", "green", "white"};
    out += std::string(" ") + paints[static_cast<int>(*layer.paint)];
  }
  return out;
}

// One expected catalogue row. The glyphs are held as pointers to their accessors, which lets the
// test compare the addresses they return and keeps copies out of the table.
struct Row {
  const Glyph& (*outline)();
  const SolidGlyph& (*solid)();
  double width;
  double height;
  std::vector<std::string> shapes;
  std::vector<std::string> layers;
};

// Shorthand for the strings that describe() produces, so a change to its wording has to be
// repeated here. Widths are passed as text and must read as {:g} prints them: "1.9", not "1.90".
const std::string pf = "path fill", rf = "rect fill", cf = "circle fill";
std::string ps(const char* w) { return std::string("path stroke ") + w; }
std::string rs(const char* w) { return std::string("rect stroke ") + w; }
std::string cs(const char* w) { return std::string("circle stroke ") + w; }
std::string ko(const std::string& s) { return "knockout " + s; }
// The parentheses pick the count-and-value constructor: times(rf, 4) is four "rect fill" entries.
std::vector<std::string> times(const std::string& s, int n) { return std::vector<std::string>(n, s); }
// The first list is taken by value because it is extended and returned. Order is kept, so
// join({pf}, times(rf, 7)) gives eight strings with the path first.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The catalogue's order, sizes and shape structure, row by row.
const std::vector<Row>& rows() {
  // Built on the first call and shared afterwards. Position is part of the expectation: entry i is
  // compared with catalogue pair i, and the row numbers in the twin test below count from zero in
  // this order.
  static const std::vector<Row> table{
      {Glyph::noEntry, SolidGlyph::noEntry, 20, 20, {pf, pf}, {pf + " even-odd", pf}},
      {Glyph::warning, SolidGlyph::warning, 16, 16, {ps("1.6"), ps("1.6")}, {pf, ps("1.6"), ko(ps("1.6"))}},
      {Glyph::laptopFilled, SolidGlyph::laptopFilled, 24, 24, {rf, rs("1.7"), ps("1.7")}, {rf, ps("1.7")}},
      {Glyph::bellFilled, SolidGlyph::bellFilled, 20, 20, {pf, ps("1.6"), pf, ps("1.6")}, {pf, pf}},
      {Glyph::bellFilledBold, SolidGlyph::bellFilledBold, 20, 20, {pf, ps("1.9"), pf, ps("1.9")}, {pf, ps("1.9"), pf}},
      {Glyph::bolt, SolidGlyph::bolt, 20, 20, {ps("1.9")}, {pf}},
      {Glyph::chat, SolidGlyph::chat, 17, 17, {ps("1.9")}, {pf, ps("1.9")}},
      {Glyph::clock, SolidGlyph::clock, 20, 20, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::copy, SolidGlyph::copy, 16, 16, {rs("1.6"), ps("1.6")}, {rf, ko(rf), rf}},
      {Glyph::laptop, SolidGlyph::laptop, 20, 20, {rs("1.9"), ps("1.9")}, {rf, ps("1.9")}},
      {Glyph::phone, SolidGlyph::phone, 20, 20, {rs("1.9"), ps("1.9")}, {rf, ko(ps("1.9"))}},
      {Glyph::desktop, SolidGlyph::desktop, 20, 20, {rs("1.9"), ps("1.9")}, {rf, ps("1.9")}},
      {Glyph::tablet, SolidGlyph::tablet, 20, 20, {rs("1.9"), ps("1.9")}, {rf, ko(ps("1.9"))}},
      {Glyph::alertCircle, SolidGlyph::alertCircle, 16, 16, {cs("1.6 round/miter"), ps("1.6 round/miter")},
       {cf, ko(ps("1.6 round/miter"))}},
      {Glyph::alertCircleRound, SolidGlyph::alertCircleRound, 16, 16, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::alertCircleBold, SolidGlyph::alertCircleBold, 16, 16, {cs("1.7 round/miter"), ps("1.7 round/miter")},
       {cf, ko(ps("1.7 round/miter"))}},
      {Glyph::eyeSlash, SolidGlyph::eyeSlash, 20, 20, times(ps("1.7"), 3), {pf, ps("1.7"), ko(ps("3.9")), ps("1.7")}},
      {Glyph::gear, SolidGlyph::gear, 24, 24, {cs("1.6"), ps("1.6")}, {pf + " even-odd"}},
      {Glyph::gift, SolidGlyph::gift, 20, 20, {ps("1.7"), rs("1.7"), ps("1.7")}, join(times(cf, 2), times(rf, 4))},
      {Glyph::globe, SolidGlyph::globe, 20, 20, times(ps("1.7"), 3), {cf, ko(ps("1.7")), ko(ps("1.7"))}},
      {Glyph::questionCircleBold, SolidGlyph::questionCircleBold, 20, 20, {cs("1.9"), ps("1.9")}, {cf, ko(ps("1.9"))}},
      {Glyph::bell, SolidGlyph::bell, 20, 20, {ps("1.5"), ps("1.5")}, {pf, pf}},
      {Glyph::photo, SolidGlyph::photo, 20, 20, {rs("1.6"), cs("1.6"), ps("1.6")}, {rf, ko(cf), ko(ps("1.6"))}},
      {Glyph::devices, SolidGlyph::devices, 20, 20, {rf, rs("2.2 round/miter"), rf}, {rf, rs("2.2 round/miter") + " green", rf}},
      {Glyph::eyeSlashFilled, SolidGlyph::eyeSlashFilled, 20, 20, {pf, ps("4.2 round/miter"), ps("1.9 round/miter")},
       {pf + " even-odd", ps("4.2 round/miter") + " argon", ps("1.9 round/miter")}},
      {Glyph::personAdd, SolidGlyph::personAdd, 20, 20, {cf, pf, pf}, {cf, pf, pf}},
      {Glyph::noEntryTwin, SolidGlyph::noEntryTwin, 20, 20, {pf, pf}, {pf + " even-odd", pf}},
      {Glyph::arrowUpCircle, SolidGlyph::arrowUpCircle, 24, 24, {pf}, {pf + " even-odd"}},
      {Glyph::palette, SolidGlyph::palette, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::phoneFilled, SolidGlyph::phoneFilled, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::tabletFilled, SolidGlyph::tabletFilled, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::shieldAlertFilled, SolidGlyph::shieldAlertFilled, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::qrCodeMarkers, SolidGlyph::qrCodeMarkers, 20, 20, join({pf}, times(rf, 7)), join({pf + " even-odd"}, times(rf, 7))},
      {Glyph::ticketFilled, SolidGlyph::ticketFilled, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::refreshCircle, SolidGlyph::refreshCircle, 20, 20, {pf}, {pf + " even-odd"}},
      {Glyph::contrast, SolidGlyph::contrast, 20, 20, {pf, pf}, {pf + " even-odd", pf}},
      {Glyph::arrowUpCircleRounded, SolidGlyph::arrowUpCircleRounded, 24, 24, {pf}, {pf + " even-odd"}},
      {Glyph::padlock, SolidGlyph::padlock, 16, 16, {rs("1.5"), ps("1.5")}, {rf, ps("1.5")}},
      {Glyph::mail, SolidGlyph::mail, 20, 20, {rs("1.9"), ps("1.9")}, {rf, ko(ps("1.9"))}},
      {Glyph::photoFilled, SolidGlyph::photoFilled, 24, 24, {rf, cf, ps("1.5"), rf}, {rf, ko(cf), ko(ps("1.5"))}},
      {Glyph::checkCircle, SolidGlyph::checkCircle, 20, 20, {cf, ps("2.4")}, {cf + " green", ps("2.4") + " white"}},
      {Glyph::alertCircleLarge, SolidGlyph::alertCircleLarge, 20, 20, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::clockCompact, SolidGlyph::clockCompact, 20, 20, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::qrCodeFilled, SolidGlyph::qrCodeFilled, 20, 20, {rf, rs("1.9"), rf, rs("1.9"), rf, rs("1.9"), ps("1.9")},
       join(times(rf, 3), {ps("1.9")})},
      {Glyph::qrCode, SolidGlyph::qrCode, 20, 20, join(times(rs("1.9"), 3), {ps("1.9")}), join(times(rf, 4), {ps("1.9")})},
      {Glyph::ticketDashed, SolidGlyph::ticketDashed, 20, 20, {pf, ps("1.6 round/miter dash 1.6 2.4")},
       {pf, ps("1.6 round/miter dash 1.6 2.4") + " argon"}},
      {Glyph::search, SolidGlyph::search, 16, 16, {cs("1.7 round/miter"), ps("1.7 round/miter")}, {cf, ps("1.7 round/miter")}},
      {Glyph::shieldAlert, SolidGlyph::shieldAlert, 20, 20, {ps("1.9"), ps("1.9"), cs("1.9")},
       {pf, ps("1.9"), ko(ps("1.9")), ko(cs("1.9"))}},
      {Glyph::home, SolidGlyph::home, 17, 17, {pf}, {pf + " even-odd"}},
      {Glyph::globeFilled, SolidGlyph::globeFilled, 17, 17, {cf, ps("1.3 round/miter"), cf}, {cf, ko(ps("1.3 butt/miter"))}},
      {Glyph::gearFilled, SolidGlyph::gearFilled, 24, 24, {pf}, {pf + " even-odd"}},
      {Glyph::star, SolidGlyph::star, 20, 20, {pf, ps("1.9")}, {pf, ps("1.9")}},
      {Glyph::globeGrid, SolidGlyph::globeGrid, 20, 20, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::questionCircle, SolidGlyph::questionCircle, 20, 20, {cs("1.6"), ps("1.6")}, {cf, ko(ps("1.6"))}},
      {Glyph::shield, SolidGlyph::shield, 20, 20, {ps("1.6")}, {pf, ps("1.6")}},
      {Glyph::tag, SolidGlyph::tag, 20, 20, {ps("1.9"), cs("1.9")}, {pf + " even-odd"}},
      {Glyph::thumbDown, SolidGlyph::thumbDown, 20, 20, {pf, ps("1.6"), pf, ps("1.6")},
       {pf, ps("1.6"), pf, ps("1.6"), ko(ps("1.6"))}},
      {Glyph::thumbUp, SolidGlyph::thumbUp, 20, 20, {pf, ps("1.6"), pf, ps("1.6")},
       {pf, ps("1.6"), pf, ps("1.6"), ko(ps("1.6"))}},
      {Glyph::arrowUpCircleTwin, SolidGlyph::arrowUpCircleTwin, 24, 24, {pf}, {pf + " even-odd"}},
      {Glyph::ticket, SolidGlyph::ticket, 24, 24, {ps("1.8"), ps("1.8")}, {pf, ps("1.8"), ko(ps("1.8"))}},
  };
  return table;
}

// Walks the catalogue and the table in step. Shapes and layers are compared as whole lists, so a
// missing, extra or reordered entry fails just as a restyled one does.
TEST(GlyphCatalogue, RowsHaveTheirOrderSizesAndStructure) {
  const auto& pairs = SolidGlyph::counterparts();
  // Both size checks are fatal because the loop indexes rows() with positions taken from the
  // catalogue.
  ASSERT_EQ(pairs.size(), 60u);
  ASSERT_EQ(rows().size(), 60u);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(fmt::format("row {}", i));
    const Row& row = rows()[i];
    const auto& [outline, solid] = pairs[i];
    // Identity is compared, not value, because twin rows hold equal glyphs: by value, row 0 could
    // refer to noEntryTwin in place of noEntry and still pass.
    EXPECT_EQ(&row.outline(), &outline);
    EXPECT_EQ(&row.solid(), &solid);
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ(outline.viewBox, (platform::Size{row.width, row.height}));
    EXPECT_EQ(solid.viewBox, outline.viewBox);
    std::vector<std::string> shapes, layers;
    for (const auto& shape : outline.shapes) shapes.push_back(describe(shape));
    for (const auto& layer : solid.layers) layers.push_back(describe(layer));
    EXPECT_EQ(shapes, row.shapes);
    EXPECT_EQ(layers, row.layers);
    // describe() does not report the fill colour, so a shape with a fixed fill would still match
    // its string. These two loops rule that out for outlines and solids.
    for (const auto& shape : outline.shapes) EXPECT_FALSE(shape.fill);
    for (const auto& layer : solid.layers) EXPECT_FALSE(layer.shape.fill);
  }
}

// Counts the letters in path data as its commands. The bolt outline has M, L, H, L, L, H and Z,
// which gives 7. The e of an exponent would count as well, so the data is expected to write its
// numbers without one.
int commandLetters(const std::string& data) {
  int n = 0;
  // isalpha is only defined for unsigned char values and EOF, so a negative char has to be
  // converted first.
  for (char c : data) n += std::isalpha(static_cast<unsigned char>(c)) != 0;
  return n;
}

// Checks that a shape yields a path and that its painted area, stroke included, lies within the
// view box. Coordinates can be compared with the view box directly because the path is built at
// scale 1.
void expectFits(const GlyphShape& shape, platform::Size viewBox) {
  // Placed in a rectangle of the view box's own size: scale 1, no offset.
  const platform::Path path = RoomGlyphShape{shape, viewBox}.path(platform::Rect({0, 0}, viewBox));
  // A failure here leaves only this helper, so the caller still goes on to the next shape.
  ASSERT_FALSE(path.isEmpty());
  if (const auto* data = std::get_if<GlyphShape::Path>(&shape.geometry)) {
    // Each command of well-formed data adds at least one element; a parse cut
    // short by a typo adds fewer.
    EXPECT_GE(static_cast<int>(path.elements().size()), commandLetters(data->data)) << data->data;
  }
  const platform::Rect bounds = testing::tightBounds(path);
  // A stroke is centred on its path, so half its width lies outside. The bolt outline reaches down
  // to y 17.5 with a 1.9 stroke, so it paints to 18.45, inside its 20-point view box.
  const double reach = shape.stroke ? shape.stroke->width / 2 : 0;
  // Absorbs floating-point rounding for shapes that touch the edge exactly.
  constexpr double slack = 1e-6;
  EXPECT_GE(bounds.minX() - reach, -slack);
  EXPECT_GE(bounds.minY() - reach, -slack);
  EXPECT_LE(bounds.maxX() + reach, viewBox.width + slack);
  EXPECT_LE(bounds.maxY() + reach, viewBox.height + slack);
}

// Solid layers are checked as well as outlines, knockouts included, since each layer carries a
// shape of its own.
TEST(GlyphCatalogue, EveryShapeParsesAndFitsItsViewBox) {
  for (std::size_t i = 0; i < SolidGlyph::counterparts().size(); ++i) {
    SCOPED_TRACE(fmt::format("row {}", i));
    const auto& [outline, solid] = SolidGlyph::counterparts()[i];
    for (const auto& shape : outline.shapes) expectFits(shape, outline.viewBox);
    for (const auto& layer : solid.layers) expectFits(layer.shape, solid.viewBox);
  }
}

// Compares each row with each later one. Lookup stops at the first equal outline, so an accidental
// duplicate would make the later row unreachable by value.
TEST(GlyphCatalogue, OnlyTheTwinRowsRepeatAnOutline) {
  const auto& pairs = SolidGlyph::counterparts();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (std::size_t j = i + 1; j < pairs.size(); ++j) {
      // Rows 0 and 26 are noEntry and its twin, rows 27 and 58 arrowUpCircle and its twin.
      // Inserting or moving a row shifts these numbers.
      const bool twins = (i == 0 && j == 26) || (i == 27 && j == 58);
      EXPECT_EQ(pairs[i].first == pairs[j].first, twins) << "rows " << i << " and " << j;
      // Rows 3 and 21, bellFilled and bell, share a solid although their outlines differ.
      EXPECT_EQ(pairs[i].second == pairs[j].second, twins || (i == 3 && j == 21)) << "rows " << i << " and " << j;
    }
  }
}

// Pins the exact path data of one pair, which the structural table leaves open.
TEST(GlyphCatalogue, BoltPaths) {
  const auto& outline = Glyph::bolt().shapes.at(0);
  EXPECT_EQ(std::get<GlyphShape::Path>(outline.geometry).data, "M 11 2.5 L 4.5 11.5 H 9.5 L 9 17.5 L 15.5 8.5 H 10.5 Z");
  EXPECT_EQ(outline.stroke, GlyphStroke::rounded(1.9));
  const auto& solid = SolidGlyph::bolt().layers.at(0);
  // The solid follows the outer edge of the stroked outline. Its arc radius of 0.95 is half of the
  // 1.9 stroke, and the lower edge at y 12.45 is the outline's 11.5 plus 0.95. A change to the
  // outline or its width therefore calls for new numbers here.
  EXPECT_EQ(std::get<GlyphShape::Path>(solid.shape.geometry).data,
            "M 11.95 2.58 A 0.95 0.95 0 0 0 10.23 1.94 L 3.73 10.94 A 0.95 0.95 0 0 0 4.50 12.45 L 8.47 12.45 "
            "L 8.05 17.42 A 0.95 0.95 0 0 0 9.77 18.06 L 16.27 9.06 A 0.95 0.95 0 0 0 15.50 7.55 L 11.53 7.55 Z");
  EXPECT_FALSE(solid.evenOdd);
  EXPECT_FALSE(solid.paint);
}

TEST(GlyphCounterpart, EveryOutlineFindsItsSolid) {
  for (const auto& [outline, solid] : SolidGlyph::counterparts()) {
    const SolidGlyph* found = SolidGlyph::counterpart(outline);
    ASSERT_NE(found, nullptr);
    // Compared by value because a twin finds the earlier row's solid, a different object with
    // equal content. Bolt has no twin, so its address can be checked below.
    EXPECT_EQ(*found, solid);
  }
  EXPECT_EQ(SolidGlyph::counterpart(Glyph::bolt()), &SolidGlyph::bolt());
}

// Pins the tie-break between equal outlines: the address returned belongs to the earlier row, even
// when the caller passes the twin itself.
TEST(GlyphCounterpart, TwinsFindTheEarlierRow) {
  EXPECT_EQ(Glyph::noEntryTwin(), Glyph::noEntry());
  EXPECT_EQ(SolidGlyph::counterpart(Glyph::noEntryTwin()), &SolidGlyph::noEntry());
  EXPECT_EQ(*SolidGlyph::counterpart(Glyph::noEntryTwin()), SolidGlyph::noEntryTwin());
  EXPECT_EQ(SolidGlyph::counterpart(Glyph::arrowUpCircleTwin()), &SolidGlyph::arrowUpCircle());
  EXPECT_EQ(SolidGlyph::arrowUpCircleTwin(), SolidGlyph::arrowUpCircle());
}

// Different outlines may lead to equal solids, so a solid alone does not identify its row.
TEST(GlyphCounterpart, BellsShareTheirSolid) {
  EXPECT_NE(Glyph::bellFilled(), Glyph::bell());
  EXPECT_EQ(SolidGlyph::bellFilled(), SolidGlyph::bell());
}

// Each case copies a catalogue glyph and changes one thing, which must be enough to lose the
// match. There is no nearest match and no scaling to another size.
TEST(GlyphCounterpart, AnyDifferenceMeansNoCounterpart) {
  Glyph resized = Glyph::clock();
  resized.viewBox = {24, 24};
  EXPECT_EQ(SolidGlyph::counterpart(resized), nullptr);

  Glyph reordered = Glyph::clock();
  // The shapes stay the same and only their order changes, from circle then path to path then
  // circle.
  std::swap(reordered.shapes[0], reordered.shapes[1]);
  EXPECT_EQ(SolidGlyph::counterpart(reordered), nullptr);

  Glyph restyled = Glyph::bolt();
  restyled.shapes[0].stroke->join = GlyphStroke::Join::miter;
  EXPECT_EQ(SolidGlyph::counterpart(restyled), nullptr);

  Glyph shorter = Glyph::clock();
  // Clock has two shapes; with one left, the remainder is a prefix of a catalogue outline, and a
  // prefix must not match.
  shorter.shapes.pop_back();
  EXPECT_EQ(SolidGlyph::counterpart(shorter), nullptr);

  EXPECT_EQ(SolidGlyph::counterpart(Glyph{}), nullptr);
}

// Lookup rests on equality, so a member left out of the comparison would let differing glyphs
// match. Each case varies one part of the base shape.
TEST(GlyphEquality, ComparesEveryMember) {
  const GlyphShape base = GlyphShape::path("M 0 0 L 1 1", GlyphStroke{1, GlyphStroke::Cap::round, GlyphStroke::Join::round, {1, 2}});
  GlyphShape otherDash = base;
  otherDash.stroke->dash = {1, 2, 3};
  GlyphShape noStroke = base;
  noStroke.stroke.reset();
  GlyphShape blackFill = base;
  // Black has the value zero, so this tells an explicit black fill apart from no fill.
  blackFill.fill = 0x000000;
  const GlyphShape circle = GlyphShape::circle(0, 0, 1, base.stroke);
  EXPECT_EQ(base, GlyphShape::path("M 0 0 L 1 1", base.stroke));
  EXPECT_NE(base, otherDash);
  EXPECT_NE(base, noStroke);
  EXPECT_NE(base, blackFill);
  // Path data is compared as text: a trailing space makes two shapes unequal although they draw
  // the same.
  EXPECT_NE(base, GlyphShape::path("M 0 0 L 1 1 ", base.stroke));
  EXPECT_NE(circle, GlyphShape::rect(0, 0, 1, 0, 0, base.stroke));
  // Numbers are compared as values, not bit patterns, so zero equals negative zero.
  EXPECT_EQ(GlyphShape::circle(0, 0, 0.0), GlyphShape::circle(0, 0, -0.0));

  // The layers below differ from this one in a single flag or in the paint.
  const SolidGlyph::Layer layer{base, false, false, std::nullopt};
  EXPECT_NE(layer, (SolidGlyph::Layer{base, true, false, std::nullopt}));
  EXPECT_NE(layer, (SolidGlyph::Layer{base, false, true, std::nullopt}));
  EXPECT_NE(layer, (SolidGlyph::Layer{base, false, false, GlyphPaint::argon}));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// A twin gets the name of the earlier row, as in the solid lookup, and an outline that equals no
// row gets an empty optional.
TEST(GlyphCatalogueNames, NameTheFirstRowWithAnEqualOutline) {
  EXPECT_EQ(Glyph::catalogueName(Glyph::bolt()), "bolt");
  EXPECT_EQ(Glyph::catalogueName(Glyph::ticket()), "ticket");
  EXPECT_EQ(Glyph::catalogueName(Glyph::noEntryTwin()), "noEntry");
  EXPECT_EQ(Glyph::catalogueName(Glyph::arrowUpCircleTwin()), "arrowUpCircle");
  EXPECT_FALSE(Glyph::catalogueName(Glyph{{3, 3}, {}}).has_value());
}

}  // namespace
}  // namespace vesk
