#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/ElementReport.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk::platform {
namespace {

using drawtest::bundleFonts;

constexpr double kTolerance = 1e-6;

// A coloured box of a fixed size, tagged so the report shows its frame.
View box(const std::string& id, double w, double h) {
  return View::color(Color::black()).frame(w, h).accessibilityIdentifier(id);
}

View flexible(const std::string& id) {
  FlexibleFrame f;
  f.maxWidth = infinity;
  f.maxHeight = infinity;
  return View::color(Color::black()).frame(f).accessibilityIdentifier(id);
}

std::map<std::string, Rect> framesOf(const View& view, ProposedSize proposal) {
  const LayoutTree tree = LayoutTree::make(view, proposal, bundleFonts());
  std::map<std::string, Rect> frames;
  for (const auto& e : ElementReport::collect(tree).accessibility) frames[e.identifier] = e.frame;
  return frames;
}

void expectRect(const Rect& actual, Rect expected, const std::string& what) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, kTolerance) << what;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, kTolerance) << what;
  EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance) << what;
  EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance) << what;
}

struct LayoutCase {
  const char* name;
  View view;
  ProposedSize proposal;
  std::map<std::string, Rect> expected;
};

class LayoutCases : public ::testing::TestWithParam<int> {};

std::vector<LayoutCase> layoutCases() {
  FlexibleFrame fillWidth;
  fillWidth.maxWidth = infinity;
  FlexibleFrame fillHeight;
  fillHeight.maxHeight = infinity;
  FlexibleFrame minHeight18;
  minHeight18.minHeight = 18;
  FlexibleFrame fillTopLeading;
  fillTopLeading.maxWidth = infinity;
  fillTopLeading.maxHeight = infinity;
  fillTopLeading.alignment = Alignment::topLeading();

  return {
      {"fixed child sized first, flexible child takes the rest",
       View::hstack(VerticalAlignment::center, 0, {flexible("f"), box("a", 50, 10)}), {200.0, 20.0},
       {{"f", Rect(0, 0, 150, 20)}, {"a", Rect(150, 5, 50, 10)}}},
      {"three columns 124 | 0.5 | 185.5",
       View::hstack(VerticalAlignment::top, 0,
                    {View::vstack(HorizontalAlignment::center, 4, {box("arc", 62, 16)})
                         .padding(EdgeInsets{0, 0, 0, 12})
                         .frame(124, std::nullopt)
                         .frame(fillHeight)
                         .accessibilityIdentifier("status"),
                     View::vstack(HorizontalAlignment::leading, 0, {})
                         .frame(0.5, 80)
                         .background(Color::black())
                         .accessibilityIdentifier("divider")
                         .padding(Edge::top, 16)
                         .padding(Edge::bottom, 16),
                     View::vstack(HorizontalAlignment::leading, 0, {box("eyebrow", 40, 14)})
                         .padding(EdgeInsets{0, 14, 0, 0})
                         .frame(FlexibleFrame{{}, {}, infinity, {}, {}, infinity, Alignment::leading()})
                         .accessibilityIdentifier("favs")}),
       {310.0, 112.0},
       {{"status", Rect(0, 0, 124, 112)},
        {"arc", Rect(25, 48, 62, 16)},
        {"divider", Rect(124, 16, 0.5, 80)},
        {"favs", Rect(124.5, 0, 185.5, 112)},
        {"eyebrow", Rect(138.5, 49, 40, 14)}}},
      {"absent children take no space and no spacing",
       View::vstack(HorizontalAlignment::leading, 10,
                    {View(), box("a", 10, 10), View::when(false, box("gone", 5, 5)), box("b", 20, 5), View()}),
       {100.0, 100.0}, {{"a", Rect(0, 0, 10, 10)}, {"b", Rect(0, 20, 20, 5)}}},
      {"a modifier on an absent view leaves it absent",
       View::hstack(VerticalAlignment::top, 6, {View().padding(Edge::all, 5).frame(30, 30), box("a", 10, 10)}),
       {100.0, 100.0}, {{"a", Rect(0, 0, 10, 10)}}},
      {"fixed frame places its child by alignment",
       View::zstack(Alignment::center(), {box("tl", 20, 20).frame(100, 50, Alignment::topLeading()),
                                        box("br", 20, 20).frame(100, 50, Alignment::bottomTrailing())}),
       {std::nullopt, std::nullopt}, {{"tl", Rect(0, 0, 20, 20)}, {"br", Rect(80, 30, 20, 20)}}},
      {"a child taller than its frame is centred by the frame and overflows",
       box("tall", 30, 40).frame(std::nullopt, 20, Alignment::leading()).accessibilityIdentifier("row"), {100.0, 100.0},
       {{"row", Rect(0, 0, 30, 20)}, {"tall", Rect(0, -10, 30, 40)}}},
      {"nested frames: flexible inside fixed",
       box("inner", 10, 10).frame(fillTopLeading).accessibilityIdentifier("fill").frame(80, 60).accessibilityIdentifier("outer"),
       {300.0, 300.0},
       {{"outer", Rect(0, 0, 80, 60)}, {"fill", Rect(0, 0, 80, 60)}, {"inner", Rect(0, 0, 10, 10)}}},
      {"infinite max width takes the proposal, its ideal is the child",
       View::hstack(VerticalAlignment::top, 0,
                    {box("a", 10, 10).frame(fillWidth).accessibilityIdentifier("wide")}).fixedSize(true, false),
       {300.0, 300.0}, {{"wide", Rect(0, 0, 10, 10)}}},
      {"minimum height grows a shorter child",
       box("pill", 40, 10).frame(minHeight18).accessibilityIdentifier("min"), {100.0, 100.0},
       {{"min", Rect(0, 0, 40, 18)}, {"pill", Rect(0, 4, 40, 10)}}},
      {"single-edge paddings in sequence, negative shrinking the frame",
       box("t", 10, 10).padding(Edge::top, 2.5).padding(Edge::trailing, 14).padding(Edge::bottom, -3).padding(Edge::leading, 1)
           .accessibilityIdentifier("p"),
       {100.0, 100.0}, {{"p", Rect(0, 0, 25, 9.5)}, {"t", Rect(1, 2.5, 10, 10)}}},
      {"an overlay is proposed the base's size and aligned in it",
       box("base", 100, 50)
           .overlay(flexible("fill"), Alignment::topLeading())
           .overlay(box("c", 20, 20))
           .overlay(box("tl", 20, 20), Alignment::topLeading()),
       {300.0, 300.0},
       {{"base", Rect(0, 0, 100, 50)}, {"fill", Rect(0, 0, 100, 50)}, {"c", Rect(40, 15, 20, 20)}, {"tl", Rect(0, 0, 20, 20)}}},
      {"a background takes the view's size",
       box("v", 30, 10).padding(EdgeInsets{6, 16, 6, 16}).background(flexible("bg")), {300.0, 300.0},
       {{"bg", Rect(0, 0, 62, 22)}, {"v", Rect(16, 6, 30, 10)}}},
      {"the small room's status group fills between header and row",
       View::vstack(HorizontalAlignment::leading, 0,
                    {box("header", 80, 20),
                     View::vstack(HorizontalAlignment::leading, 4, {box("arc", 62, 16), box("label", 50, 20)})
                         .frame(FlexibleFrame{{}, {}, infinity, {}, {}, infinity, Alignment::leading()})
                         .accessibilityIdentifier("group"),
                     View::hstack(VerticalAlignment::center, 6, {box("flag", 14, 14), box("city", 60, 18)})
                         .frame(FlexibleFrame{{}, {}, infinity, {}, {}, {}, Alignment::leading()})
                         .accessibilityIdentifier("row")})
           .padding(Edge::all, 14),
       {158.0, 158.0},
       {{"header", Rect(14, 14, 80, 20)},
        {"group", Rect(14, 34, 130, 92)},
        {"arc", Rect(14, 60, 62, 16)},
        {"row", Rect(14, 126, 130, 18)},
        {"flag", Rect(14, 128, 14, 14)},
        {"city", Rect(34, 126, 60, 18)}}},
      {"ZStack is as large as its largest child",
       View::zstack(Alignment::bottomTrailing(), {box("a", 30, 10), box("b", 10, 20)}).accessibilityIdentifier("z"),
       {std::nullopt, std::nullopt},
       {{"z", Rect(0, 0, 30, 20)}, {"a", Rect(0, 10, 30, 10)}, {"b", Rect(20, 0, 10, 20)}}},
      {"a geometry reader builds its content for the offered size",
       View::geometryReader([](Size s) { return box("inner", s.width / 2, s.height / 4); }).accessibilityIdentifier("reader"),
       {200.0, 80.0}, {{"reader", Rect(0, 0, 200, 80)}, {"inner", Rect(0, 0, 100, 20)}}},
      {"scale effect scales drawn frames about the centre, not layout",
       View::zstack(Alignment::topLeading(), {box("a", 100, 50)}).frame(100, 50).scaleEffect(2).accessibilityIdentifier("scaled"),
       {300.0, 300.0}, {{"scaled", Rect(0, 0, 100, 50)}, {"a", Rect(-50, -25, 200, 100)}}},
  };
}

TEST_P(LayoutCases, FramesMatch) {
  const LayoutCase c = layoutCases()[static_cast<std::size_t>(GetParam())];
  const auto frames = framesOf(c.view, c.proposal);
  for (const auto& [id, rect] : c.expected) {
    ASSERT_TRUE(frames.count(id)) << c.name << ": no element " << id;
    expectRect(frames.at(id), rect, std::string(c.name) + ": " + id);
  }
  EXPECT_FALSE(frames.count("gone")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Layout, LayoutCases, ::testing::Range(0, static_cast<int>(layoutCases().size())));

TEST(Layout, FlexibleChildrenShareWhatIsLeftEqually) {
  const auto frames = framesOf(
      View::hstack(VerticalAlignment::top, 10, {flexible("a"), box("fixed", 40, 10), flexible("b")}), {250.0, 10.0});
  expectRect(frames.at("a"), Rect(0, 0, 95, 10), "a");
  expectRect(frames.at("fixed"), Rect(105, 0, 40, 10), "fixed");
  expectRect(frames.at("b"), Rect(155, 0, 95, 10), "b");
}

TEST(Layout, ShapesAndColoursTakeTheProposalOrTenByTen) {
  const LayoutTree proposed = LayoutTree::make(View::fill(Shape::circle()), {33.0, 7.0}, bundleFonts());
  EXPECT_EQ(proposed.size(), (Size{33, 7}));
  const LayoutTree ideal = LayoutTree::make(View::color(Color::white()), {}, bundleFonts());
  EXPECT_EQ(ideal.size(), (Size{10, 10}));
}

TEST(Layout, EmptyViewHasNoTree) {
  const LayoutTree tree = LayoutTree::make(View(), {100.0, 100.0}, bundleFonts());
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_EQ(tree.size(), (Size{}));
}

TEST(Layout, ResizableImageFillsItsFrameKeepingItsAspect) {
  const auto file = std::filesystem::temp_directory_path() / "vesk-draw-layout-30x20.svg";
  std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20" fill="red"/></svg>)";
  const auto frames = framesOf(View::image(file).resizable().scaledToFill().accessibilityIdentifier("img").frame(14, 14),
                               {100.0, 100.0});
  expectRect(frames.at("img"), Rect(-3.5, 0, 21, 14), "fill");
  const auto natural = framesOf(View::image(file).accessibilityIdentifier("img"), {100.0, 100.0});
  expectRect(natural.at("img"), Rect(0, 0, 30, 20), "intrinsic");
  const auto stretched = framesOf(View::image(file).resizable().accessibilityIdentifier("img"), {10.0, 50.0});
  expectRect(stretched.at("img"), Rect(0, 0, 10, 50), "stretched");
  std::filesystem::remove(file);
}

TEST(Layout, MissingImageTakesNoSpace) {
  const auto frames = framesOf(View::image("/nonexistent/flag.svg").accessibilityIdentifier("img"), {100.0, 100.0});
  expectRect(frames.at("img"), Rect(0, 0, 0, 0), "missing");
}

}  // namespace
}  // namespace vesk::platform

namespace vesk::platform {
namespace {

struct Label {
  using Value = std::string;
  static std::string defaultValue() { return "unset"; }
};
struct Count {
  using Value = int;
  static int defaultValue() { return -1; }
};

// Application values reach what a geometry reader builds: the nearest one set
// above it, else the key's default; a value set inside one branch stays there,
// and each key keeps its own.
TEST(Layout, GeometryReadersSeeTheApplicationValuesSetAboveThem) {
  std::vector<std::pair<std::string, int>> seen;
  const auto reader = [&seen] {
    return View::geometryReader([&seen](Size, const FontLibrary&, const Environment& environment) {
      seen.emplace_back(environment.value<Label>(), environment.value<Count>());
      return View();
    });
  };
  const View tree = View::vstack(HorizontalAlignment::leading, 0,
                                 {reader(), reader().environmentValue<Label>("inner"),
                                  View::vstack(HorizontalAlignment::leading, 0, {reader()}).environmentValue<Count>(7),
                                  reader()})
                        .environmentValue<Label>("outer");
  LayoutTree::make(tree, {100.0, 100.0}, bundleFonts());
  const std::vector<std::pair<std::string, int>> expected = {{"outer", -1}, {"inner", -1}, {"outer", 7}, {"outer", -1}};
  EXPECT_EQ(seen, expected);

  seen.clear();
  Environment root;
  root.setValue<Count>(3);
  Environment copy = root;
  copy.setValue<Count>(4);
  EXPECT_EQ(root.value<Count>(), 3) << "a copy's value never reaches the original";
  LayoutTree::make(reader(), {10.0, 10.0}, bundleFonts(), root);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"unset", 3}}));
}

}  // namespace
}  // namespace vesk::platform
