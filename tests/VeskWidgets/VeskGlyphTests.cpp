/*
 * Checks how VeskGlyph turns a glyph into shapes: the frame size, the stroke scaling, the paint of
 * each shape and the pixels that result. A test builds the view, lays out its body with
 * LayoutTree, then either flattens the tree with shapesOf to inspect the shape leaves or renders
 * it and samples pixels. Glyphs with a solid counterpart are drawn from that counterpart's layers,
 * yet are reported under the outline glyph, so shape counts and traces are checked separately. The
 * flattened list points into the tree, which therefore has to outlive it.
 */
#include "VeskWidgets/VeskGlyph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <variant>

#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "platform/draw/Renderer.hpp"

namespace vesk {
namespace {

using platform::Appearance;
using platform::Color;
using platform::LayoutTree;
using platform::Rect;
using platform::ShapeLeaf;
using platform::View;

const platform::FontLibrary& fonts() {
  // Built on the first call from an empty list and then shared by reference, so the layouts in
  // these tests use one library.
  static const platform::FontLibrary library({});
  return library;
}

const Color kBlue = Color::srgb(0, 0, 1);
const Color kRed = Color::srgb(1, 0, 0);

// One shape in drawing order. Both pointers refer to nodes owned by the LayoutTree, so keep the
// tree in a named variable for as long as these are read.
struct Drawn {
  const LayoutTree::Node* node;
  const ShapeLeaf* leaf;
  bool knockout;
};
// Walks depth first, parents before children, which makes the indices in the tests follow tree
// order. The flag is passed by value, so a blend affects its own subtree and not its siblings.
void collect(const LayoutTree::Node& n, bool underKnockout, std::vector<Drawn>& out) {
  if (const auto* blend = std::get_if<platform::BlendNode>(&n.view->kind)) {
    // Assigned rather than or-ed: the nearest enclosing blend decides, and a nested blend of
    // another mode clears the flag again.
    underKnockout = blend->mode == platform::BlendMode::destinationOut;
  }
  if (const auto* leaf = std::get_if<ShapeLeaf>(&n.view->kind)) out.push_back({&n, leaf, underKnockout});
  for (const auto& c : n.children) collect(c, underKnockout, out);
}
std::vector<Drawn> shapesOf(const LayoutTree& tree) {
  std::vector<Drawn> out;
  // An empty tree has no root and gives an empty list.
  if (tree.root()) collect(*tree.root(), false, out);
  return out;
}

// Not in the catalogue, so drawn from its own shapes.
Glyph outline(platform::Size box, double strokeWidth) {
  // Three shapes with different paint needs: a dashed stroke, a circle with its own fill colour
  // and a rect that takes the view's paint. Tests rely on this order.
  return Glyph{box,
               {GlyphShape::path("M 2 2 L 18 14", GlyphStroke{strokeWidth, GlyphStroke::Cap::butt,
                                                              GlyphStroke::Join::bevel, {2, 1}}),
                GlyphShape::circle(8, 8, 3, std::nullopt, 0x00FF00), GlyphShape::rect(1, 1, 4, 4, 0)}};
}

TEST(VeskGlyph, NominalSizeFramesTheLongerSideAndScalesStrokes) {
  struct Case {
    platform::Size box;
    double size;
    platform::Size frame;
    double scale;
  };
  // The scale is the nominal size over the longer side of the box. For 24x16 at 12 that is 12 / 24
  // = 0.5, so the frame is 12x8; for the tall 16x24 box the height sets the same 0.5.
  const Case cases[] = {{{20, 20}, 14, {14, 14}, 0.7}, {{24, 16}, 12, {12, 8}, 0.5}, {{16, 24}, 12, {8, 12}, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width << "x" << c.box.height << " at " << c.size);
    const VeskGlyph view(outline(c.box, 2), kBlue, c.size);
    EXPECT_FALSE(view.scales);
    // The 100x100 proposal is larger than each expected frame, so a glyph that stretched to fill
    // it would fail the size checks.
    const LayoutTree tree = LayoutTree::make(view.body(), {100.0, 100.0}, fonts());
    EXPECT_NEAR(tree.size().width, c.frame.width, 1e-9);
    EXPECT_NEAR(tree.size().height, c.frame.height, 1e-9);
    const auto shapes = shapesOf(tree);
    ASSERT_EQ(shapes.size(), 3u);
    // The stroke: width, cap, join and dashes follow the glyph, scaled; the paint is the view's.
    const ShapeLeaf& stroke = *shapes[0].leaf;
    EXPECT_EQ(stroke.mode, ShapeLeaf::Mode::stroke);
    EXPECT_NEAR(stroke.style.lineWidth, 2 * c.scale, 1e-12);
    EXPECT_EQ(stroke.style.lineCap, platform::LineCap::butt);
    EXPECT_EQ(stroke.style.lineJoin, platform::LineJoin::bevel);
    // The glyph's stroke gives no miter limit, so this value comes from the drawing side and is
    // not scaled.
    EXPECT_EQ(stroke.style.miterLimit, 10);
    ASSERT_EQ(stroke.style.dash.size(), 2u);
    EXPECT_NEAR(stroke.style.dash[0], 2 * c.scale, 1e-12);
    EXPECT_NEAR(stroke.style.dash[1], 1 * c.scale, 1e-12);
    EXPECT_EQ(stroke.color, kBlue);
    // Placed from the frame's top-left corner at scale s.
    const platform::Path path = stroke.shape.path(shapes[0].node->frame);
    // Element 1 is the line's end point, (18, 14) in the glyph's box; at scale 0.7 it lands on
    // (12.6, 9.8).
    EXPECT_NEAR(path.elements()[1].points[0].x, 18 * c.scale, 1e-9);
    EXPECT_NEAR(path.elements()[1].points[0].y, 14 * c.scale, 1e-9);
    // A fill colour of its own; otherwise the view's paint, non-zero.
    EXPECT_EQ(shapes[1].leaf->color, Color::srgb(0, 1, 0));
    EXPECT_EQ(shapes[2].leaf->color, kBlue);
    EXPECT_EQ(shapes[2].leaf->rule, platform::FillRule::nonZero);
  }
  // Passing a text style is what turns scales on; the views above passed none and had it off.
  const VeskGlyph styled(outline({20, 20}, 2), kBlue, 14, RoomFont::TextStyle::caption);
  EXPECT_TRUE(styled.scales);
  EXPECT_EQ(styled.scaledSize, 14);  // desktop text styles keep the size
}

TEST(VeskGlyph, PairedGlyphDrawsItsSolidLayersButPublishesTheOutline) {
  const VeskGlyph view(Glyph::eyeSlash(), kBlue, 20);
  const View tagged = roomEl(view.body(), "row.glyph");
  const LayoutTree tree = LayoutTree::make(tagged, {}, fonts());
  const auto shapes = shapesOf(tree);
  // The expected layer count is taken from the counterpart itself, so the test follows the table
  // if layers are added.
  const SolidGlyph& solid = *SolidGlyph::counterpart(Glyph::eyeSlash());
  ASSERT_EQ(shapes.size(), solid.layers.size());
  // The counts have to differ, or the check above could not tell the solid layers from the
  // outline's shapes.
  ASSERT_NE(shapes.size(), Glyph::eyeSlash().shapes.size());
  EXPECT_EQ(shapes[0].leaf->mode, ShapeLeaf::Mode::fill);
  EXPECT_FALSE(shapes[1].knockout);
  // Only the third layer checked here sits under destinationOut. Its black is no visible ink: that
  // blend uses the source's alpha to erase what lies below.
  EXPECT_TRUE(shapes[2].knockout);
  EXPECT_EQ(shapes[2].leaf->color, Color::black());
  EXPECT_FALSE(shapes[3].knockout);

  const platform::ElementReport report = platform::ElementReport::collect(tree);
  const RoomElementGlyphTrace trace = roomElementGlyphTrace(report);
  EXPECT_TRUE(trace.pending.empty());
  // The tag claims the outline glyph although the solid layers were drawn, and nothing stays
  // pending once a tagged element has taken it.
  EXPECT_EQ(trace.claimed, (RoomElementGlyphs{{"row.glyph", Glyph::eyeSlash()}}));

  // Untagged, the glyph reaches the top as pending.
  const auto untagged = roomElementGlyphTrace(platform::ElementReport::collect(LayoutTree::make(view.body(), {}, fonts())));
  EXPECT_EQ(untagged.pending, std::vector<Glyph>{Glyph::eyeSlash()});
}

// The eye of eyeSlash at scale 4: (14.2, 10.3) lies in the solid eye clear of its hole and
// slash; (13.0, 11.3) lies 1.4 from the slash, inside the wide knockout stroke but outside
// the thin slash drawn over it.
TEST(VeskGlyph, SolidIsFilledAndKnockoutShowsTheRoomBeneath) {
  // A red sheet lies under the glyph, so erased spots have a colour that neither the blue paint
  // nor the black knockout could produce.
  const View room = View::zstack(platform::Alignment::center(),
                                 {View::color(kRed), VeskGlyph(Glyph::eyeSlash(), kBlue, 20).body()})
                        .frame(20, 20);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    const platform::Bitmap b = platform::render(LayoutTree::make(room, {}, fonts()), {appearance, 4});
    // Scale 4 turns the 20-point frame into 80 pixels a side; the casts truncate 56.8 and 41.2 to
    // pixel (56, 41).
    const platform::Pixel filled = b.pixel(static_cast<int>(14.2 * 4), static_cast<int>(10.3 * 4));
    EXPECT_EQ(filled, (platform::Pixel{0, 0, 255, 255})) << "solid eye in the paint";
    const platform::Pixel cut = b.pixel(52, 45);
    EXPECT_EQ(cut, (platform::Pixel{255, 0, 0, 255})) << "the room shows through the knockout, not black";
  }
  // Alone, the cut is transparent.
  const platform::Bitmap alone =
      platform::render(LayoutTree::make(VeskGlyph(Glyph::eyeSlash(), kBlue, 20).body(), {}, fonts()), {Appearance::light, 4});
  EXPECT_EQ(alone.pixel(52, 45).alpha, 0);
}

TEST(VeskGlyph, ColourRolesFollowTheGlyphsAccentAndThePalette) {
  for (const VeskAccent accent : allVeskAccents) {
    SCOPED_TRACE(rawValue(accent));
    VeskGlyph filled(Glyph::eyeSlashFilled(), kBlue, 20);
    // The accent is set after construction and before body(), which resolves the paints into the
    // shapes.
    filled.accent = accent;
    const LayoutTree tree = LayoutTree::make(filled.body(), {}, fonts());
    const auto shapes = shapesOf(tree);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].leaf->color, kBlue);
    EXPECT_EQ(shapes[0].leaf->rule, platform::FillRule::evenOdd);
    EXPECT_EQ(shapes[2].leaf->color, kBlue);
    const Color argon = *shapes[1].leaf->color;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      // Compared after resolving, once for each appearance, since an accent may differ between
      // light and dark.
      EXPECT_EQ(argon.resolve(appearance), RoomPalette::accentFill(accent).resolve(appearance));
    }
    // The accent stroke (4.2, 3.2)–(15.8, 16.8) is 4.2 wide under a 1.9-wide stroke in the paint:
    // (11.25, 9.25) lies 1.44 from its middle, so it shows the accent.
    const platform::Bitmap b = platform::render(tree, {Appearance::dark, 2});
    const platform::RGBA want = RoomPalette::accentFill(accent).resolve(Appearance::dark);
    // At scale 2 the centre of pixel (22, 18) is (22.5 / 2, 18.5 / 2) = (11.25, 9.25). Its
    // distance of 1.44 lies between the half widths 0.95 and 2.1, so the upper stroke misses it
    // and the accent covers it.
    const platform::Pixel p = b.pixel(22, 18);
    // One step of tolerance allows for rounding the channel to eight bits.
    EXPECT_NEAR(p.red, want.red * 255, 1);
    EXPECT_NEAR(p.green, want.green * 255, 1);
    EXPECT_NEAR(p.blue, want.blue * 255, 1);
  }

  const LayoutTree devicesTree = LayoutTree::make(VeskGlyph(Glyph::devices(), kBlue, 20).body(), {}, fonts());
  const auto devices = shapesOf(devicesTree);
  ASSERT_EQ(devices.size(), 3u);
  // The middle shape has a fixed green of its own and takes neither the paint nor the accent.
  EXPECT_EQ(devices[1].leaf->color, RoomPalette::green());
  EXPECT_EQ(VeskGlyph::resolve(GlyphPaint::white, VeskAccent::pink), Color::white());
  EXPECT_EQ(VeskGlyph::resolve(GlyphPaint::argon, VeskAccent::pink), RoomPalette::accentFill(VeskAccent::pink));
  // The accent role with blue gives the palette's plain argon colour, while white above ignores
  // the accent it is given.
  EXPECT_EQ(VeskGlyph::resolve(GlyphPaint::argon, VeskAccent::blue), RoomPalette::argon());
  EXPECT_EQ(VeskGlyph(Glyph::devices(), kBlue, 20).accent, defaultVeskAccent);
}

}  // namespace
}  // namespace vesk
