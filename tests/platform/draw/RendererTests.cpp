#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/draw/Renderer.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk::platform {
namespace {

using drawtest::bundleFonts;

StrokeStyle lineWidth(double width) {
  StrokeStyle s;
  s.lineWidth = width;
  return s;
}

const Color kRed = Color::srgb(1, 0, 0);
const Color kWhite = Color::white();

Bitmap draw(const View& view, ProposedSize proposal, RenderOptions options = {}) {
  return render(LayoutTree::make(view, proposal, bundleFonts()), options);
}

void expectPixel(const Bitmap& b, int x, int y, Pixel expected, int tolerance, const std::string& what) {
  const Pixel p = b.pixel(x, y);
  EXPECT_NEAR(p.red, expected.red, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p.green, expected.green, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p.blue, expected.blue, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p.alpha, expected.alpha, tolerance) << what << " at " << x << "," << y;
}

constexpr Pixel kOpaqueRed{255, 0, 0, 255};
constexpr Pixel kOpaqueWhite{255, 255, 255, 255};
constexpr Pixel kTransparent{0, 0, 0, 0};

TEST(Renderer, BitmapIsTheTreeSizeTimesTheScale) {
  const Bitmap b = draw(View::color(kRed).frame(10.5, 4), {}, {Appearance::light, 3});
  EXPECT_EQ(b.width(), 32);
  EXPECT_EQ(b.height(), 12);
  expectPixel(b, 5, 5, kOpaqueRed, 0, "fill");
}

TEST(Renderer, DynamicColoursFollowTheAppearance) {
  const View v = View::color(Color::dynamic({1, 1, 1, 1}, {0, 0, 0, 1})).frame(4, 4);
  expectPixel(draw(v, {}, {Appearance::light, 1}), 1, 1, kOpaqueWhite, 0, "light");
  expectPixel(draw(v, {}, {Appearance::dark, 1}), 1, 1, {0, 0, 0, 255}, 0, "dark");
  const View faded = View::color(kRed.opacity(0.5)).frame(4, 4);
  EXPECT_NEAR(draw(faded, {}).pixel(1, 1).alpha, 128, 1);
}

TEST(Renderer, FillRulesDifferOnOverlappingSubpaths) {
  const Shape twoSquares = Shape::custom([](Rect r) {
    Path p;
    p.addRect(r);
    p.addRect(r.insetBy(5, 5));
    return p;
  });
  const Bitmap nonZero = draw(View::fill(twoSquares, kRed).frame(20, 20), {});
  const Bitmap evenOdd = draw(View::fill(twoSquares, kRed, FillRule::evenOdd).frame(20, 20), {});
  expectPixel(nonZero, 10, 10, kOpaqueRed, 0, "non-zero centre");
  expectPixel(evenOdd, 10, 10, kTransparent, 0, "even-odd centre");
  expectPixel(evenOdd, 2, 2, kOpaqueRed, 0, "even-odd band");
}

TEST(Renderer, StrokeBorderStaysInsideTheShapeWhileStrokeStraddlesItsEdge) {
  StrokeStyle wide;
  wide.lineWidth = 4;
  auto inCanvas = [](View v) { return v.frame(14, 14).frame(20, 20); };
  const Bitmap border = draw(inCanvas(View::strokeBorder(Shape::circle(), kRed, wide)), {});
  const Bitmap stroke = draw(inCanvas(View::stroke(Shape::circle(), kRed, wide)), {});
  // The circle spans x 3…17; just left of its edge, at mid-height.
  EXPECT_EQ(border.pixel(1, 10).alpha, 0);
  EXPECT_GT(stroke.pixel(1, 10).alpha, 200);
  EXPECT_GT(border.pixel(4, 10).alpha, 200);
  // A ring grown by half its spread draws its inner edge on the shape's edge.
  const Bitmap ring = draw(inCanvas(View::stroke(Shape::circle().inset(-1), kRed, wide)), {});
  EXPECT_GT(ring.pixel(1, 10).alpha, 200);
  EXPECT_EQ(ring.pixel(5, 10).alpha, 0);
}

TEST(Renderer, DashesCapsAndJoins) {
  StrokeStyle dashed;
  dashed.lineWidth = 2;
  dashed.dash = {4, 4};
  const Shape line = Shape::custom([](Rect r) {
    Path p;
    p.moveTo({r.minX(), r.midY()});
    p.lineTo({r.maxX(), r.midY()});
    return p;
  });
  const Bitmap b = draw(View::stroke(line, kRed, dashed).frame(16, 4), {});
  EXPECT_GT(b.pixel(2, 2).alpha, 200);
  EXPECT_EQ(b.pixel(6, 2).alpha, 0);
  EXPECT_GT(b.pixel(10, 2).alpha, 200);
  StrokeStyle round;
  round.lineWidth = 4;
  round.lineCap = LineCap::round;
  const Shape shortLine = Shape::custom([](Rect r) {
    Path p;
    p.moveTo({r.minX() + 6, r.midY()});
    p.lineTo({r.maxX() - 6, r.midY()});
    return p;
  });
  const Bitmap butt = draw(View::stroke(shortLine, kRed, lineWidth(4)).frame(20, 8), {});
  const Bitmap capped = draw(View::stroke(shortLine, kRed, round).frame(20, 8), {});
  EXPECT_EQ(butt.pixel(4, 4).alpha, 0);
  EXPECT_GT(capped.pixel(4, 4).alpha, 200);
}

TEST(Renderer, DestinationOutKnocksAHoleThroughItsGroupOnly) {
  const View glyph = View::zstack(Alignment::center(), {View::fill(Shape::circle(), kRed).frame(20, 20),
                                                        View::fill(Shape::circle(), Color::black())
                                                            .frame(8, 8)
                                                            .blendMode(BlendMode::destinationOut)})
                         .compositingGroup();
  const Bitmap b = draw(glyph.frame(24, 24).background(kWhite), {});
  expectPixel(b, 12, 12, kOpaqueWhite, 0, "the hole shows the background, not black");
  expectPixel(b, 12, 4, kOpaqueRed, 0, "the glyph around the hole");
}

// A group is drawn offscreen over no more than its content can cover, so
// content that reaches past the group's frame (a stroke straddling an edge,
// an overflowing child, a scaled layer, text) comes out as it does without
// the group, and a knockout reaching past it still erases only its group.
TEST(Renderer, AGroupDrawsAllItsContentWhereverItReaches) {
  const Color translucent = Color::srgb(0.1, 0.4, 0.9).opacity(0.6);
  const View contents[] = {
      View::stroke(Shape::rectangle(), kRed, lineWidth(5)).frame(10, 10),
      View::color(translucent).frame(40, 3).frame(10, 10),
      View::fill(Shape::circle(), kRed).frame(10, 10).scaleEffect(2.5),
      View::text("Wide text").font(Font::custom("GolosText-Regular", 13)).fixedSize(true, true).frame(10, 10),
  };
  const auto placed = [](const View& v) { return v.frame(60, 40).background(kWhite); };
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const Bitmap grouped = draw(placed(contents[i].compositingGroup()), {}, {Appearance::light, 1.5});
    const Bitmap plain = draw(placed(contents[i]), {}, {Appearance::light, 1.5});
    int differing = 0;
    for (int y = 0; y < grouped.height(); ++y) {
      for (int x = 0; x < grouped.width(); ++x) differing += grouped.pixel(x, y) == plain.pixel(x, y) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0) << "content " << i;
  }

  const View ring = View::zstack(Alignment::center(), {View::fill(Shape::circle(), kRed).frame(30, 30),
                                                       View::fill(Shape::circle(), Color::black())
                                                           .frame(8, 8)
                                                           .blendMode(BlendMode::destinationOut)})
                        .frame(10, 10)
                        .compositingGroup();
  const Bitmap b = draw(placed(ring), {}, {Appearance::light, 2});
  expectPixel(b, 60, 40, kOpaqueWhite, 0, "the hole shows the background");
  expectPixel(b, 60, 40 - 24, kOpaqueRed, 0, "the ring beyond the group's frame");
}

TEST(Renderer, DropShadowIsABlurredOffsetCopyUnderTheContent) {
  const View square = View::color(Color::black())
                          .frame(10, 10)
                          .shadow(Color::srgb(0, 0, 1, 1), 2, 0, 6)
                          .frame(30, 40);
  const Bitmap b = draw(square, {});
  expectPixel(b, 15, 17, {0, 0, 0, 255}, 0, "content on top");
  // The square spans y 15…25; its shadow 21…31, blurred.
  const Pixel under = b.pixel(15, 28);
  EXPECT_GT(under.alpha, 150) << "shadow below the content";
  EXPECT_EQ(under.blue, 255);
  const Pixel edge = b.pixel(15, 31);
  EXPECT_GT(edge.alpha, 0);
  EXPECT_LT(edge.alpha, under.alpha) << "blurred edge";
  EXPECT_EQ(b.pixel(15, 38).alpha, 0);
  EXPECT_EQ(b.pixel(2, 2).alpha, 0);
}

TEST(Renderer, ClipCutsOverflowAndScaleDrawsAboutTheCentre) {
  const View clipped = View::color(kRed).frame(40, 40).frame(20, 20).clipShape(Shape::circle());
  const Bitmap b = draw(clipped, {});
  EXPECT_EQ(b.width(), 20);
  EXPECT_EQ(b.pixel(1, 1).alpha, 0);
  expectPixel(b, 10, 10, kOpaqueRed, 0, "inside the circle");

  const View scaled = View::color(kRed).frame(10, 10).scaleEffect(0.5).frame(20, 20);
  const Bitmap s = draw(scaled, {});
  expectPixel(s, 10, 10, kOpaqueRed, 0, "centre");
  EXPECT_EQ(s.pixel(6, 10).alpha, 0);
}

TEST(Renderer, SVGImageFillsAndIsClippedToACircle) {
  const auto file = std::filesystem::temp_directory_path() / "vesk-draw-render-flag.svg";
  std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                         R"(<rect width="10" height="10" fill="#ff0000"/><rect x="10" width="10" height="10" fill="#0000ff"/></svg>)";
  const View flag = View::image(file).resizable().scaledToFill().frame(14, 14).clipShape(Shape::circle());
  const Bitmap b = draw(flag, {}, {Appearance::light, 2});
  EXPECT_EQ(b.width(), 28);
  expectPixel(b, 8, 14, kOpaqueRed, 2, "left half");
  expectPixel(b, 20, 14, {0, 0, 255, 255}, 2, "right half");
  EXPECT_EQ(b.pixel(1, 1).alpha, 0);
  std::filesystem::remove(file);
}

TEST(Renderer, TextIsDrawnInTheForegroundColourWithinItsFrame) {
  const View text = View::text("HH").font(Font::custom("GolosText-Bold", 20)).foregroundColor(kRed);
  const LayoutTree tree = LayoutTree::make(text, {}, bundleFonts());
  const Bitmap b = render(tree, {Appearance::light, 1});
  int painted = 0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const Pixel p = b.pixel(x, y);
      if (p.alpha > 0) {
        ++painted;
        EXPECT_EQ(p.red, 255);
        EXPECT_EQ(p.green, 0);
      }
    }
  }
  EXPECT_GT(painted, 50);
}

// Golden images: compared loosely, since antialiasing may differ a little
// between library versions. Set VESK_UPDATE_GOLDEN=1 to rewrite them.
void compareWithGolden(const Bitmap& actual, const std::string& name) {
  const auto golden = drawtest::sourceDir() / "tests/platform/draw/golden" / name;
  if (std::getenv("VESK_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    actual.writePNG(golden);
  }
  const auto expected = Bitmap::readPNG(golden);
  ASSERT_TRUE(expected.has_value()) << "no golden image " << golden;
  ASSERT_EQ(actual.width(), expected->width());
  ASSERT_EQ(actual.height(), expected->height());
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const Pixel a = actual.pixel(x, y), e = expected->pixel(x, y);
      const int d = std::max({std::abs(a.red - e.red), std::abs(a.green - e.green), std::abs(a.blue - e.blue),
                              std::abs(a.alpha - e.alpha)});
      if (d > 24) ++differing;
    }
  }
  const int total = actual.width() * actual.height();
  EXPECT_LE(differing, total / 100) << name << ": " << differing << " of " << total << " pixels differ";
  if (differing > total / 100) actual.writePNG(std::filesystem::temp_directory_path() / ("actual-" + name));
}

View goldenCard() {
  const Color surface = Color::dynamic({0.97, 0.97, 0.98, 1}, {0.11, 0.11, 0.13, 1});
  const Color fg = Color::dynamic({0.08, 0.08, 0.1, 1}, {0.96, 0.96, 0.97, 1});
  const Color hairline = Color::dynamic({0, 0, 0, 0.12}, {1, 1, 1, 0.14});
  const Color accent = Color::srgb(0.35, 0.42, 0.98);
  StrokeStyle dashed;
  dashed.lineWidth = 1.5;
  dashed.lineCap = LineCap::round;
  dashed.dash = {3, 2};
  const Shape crescent = Shape::custom([](Rect r) {
    Path p;
    p.moveTo({r.minX(), r.maxY()});
    p.curveTo({r.maxX(), r.maxY()}, {r.minX() + r.width() * 0.3, r.minY()}, {r.minX() + r.width() * 0.7, r.minY()});
    p.lineTo({r.maxX(), r.maxY() - 1});
    p.curveTo({r.minX(), r.maxY()}, {r.minX() + r.width() * 0.7, r.midY()}, {r.minX() + r.width() * 0.3, r.midY()});
    p.closeSubpath();
    return p;
  });
  const View content =
      View::vstack(HorizontalAlignment::leading, 6,
                   {View::fill(crescent, accent).frame(62, 16),
                    View::text("Protected in Falkenstein, a long city name")
                        .font(Font::custom("GolosText-SemiBold", 15))
                        .lineSpacing(2),
                    View::hstack(VerticalAlignment::center, 6,
                                 {View::fill(Shape::circle(), accent)
                                      .frame(14, 14)
                                      .overlay(View::strokeBorder(Shape::circle(), hairline, lineWidth(1))),
                                  View::text("Зарегистрироваться сейчас").lineLimit(1).font(Font::custom("GolosText-Regular", 13)),
                                  View::stroke(Shape::rectangle(), accent, dashed).frame(20, 10)}),
                    View::text("sign in")
                        .font(Font::custom("JetBrainsMono-SemiBold", 11))
                        .textCase(TextCase::uppercase)
                        .tracking(0.88)
                        .foregroundColor(Color::white())
                        .padding(EdgeInsets{4, 12, 4, 12})
                        .background(Shape::capsule(), accent)})
          .padding(Edge::all, 14)
          .frame(FlexibleFrame{{}, {}, infinity, {}, {}, infinity, Alignment::topLeading()});
  return View::vstack(HorizontalAlignment::leading, 0, {})
      .frame(FlexibleFrame{{}, {}, infinity, {}, {}, infinity, Alignment::topLeading()})
      .frame(158, 158)
      .background(Shape::roundedRectangle(16), surface)
      .overlay(content, Alignment::topLeading())
      .clipShape(Shape::roundedRectangle(16))
      .overlay(View::stroke(Shape::roundedRectangle(16).inset(-0.25), hairline, lineWidth(0.5)))
      .foregroundColor(fg)
      .padding(Edge::all, 4);
}

TEST(Renderer, GoldenCardLight) {
  compareWithGolden(draw(goldenCard(), {166.0, 166.0}, {Appearance::light, 2}), "card-light@2x.png");
}

TEST(Renderer, GoldenCardDark) {
  compareWithGolden(draw(goldenCard(), {166.0, 166.0}, {Appearance::dark, 2}), "card-dark@2x.png");
}

}  // namespace
}  // namespace vesk::platform
