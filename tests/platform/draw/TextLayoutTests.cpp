#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Text.hpp"
#include "platform/draw/Bitmap.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "platform/draw/TextLayout.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk::platform {
namespace {

using drawtest::bundleFonts;

TextStyle style(const char* face, double size) {
  TextStyle s;
  s.font = Font::custom(face, size);
  return s;
}

TEST(FontLibrary, EveryBundleFaceIsLoadedByItsPostScriptName) {
  for (const char* face : drawtest::kBundleFaces) {
    ASSERT_TRUE(bundleFonts().hasFace(face)) << face;
    EXPECT_EQ(bundleFonts().metrics(Font::custom(face, 13)).face, face);
  }
}

TEST(FontLibrary, LineMetricsComeFromTheHorizontalHeader) {
  // Golos Text: 1000 units per em, hhea ascender 980, descender −220, gap 0.
  const FontMetrics golos = bundleFonts().metrics(Font::custom("GolosText-Regular", 13));
  EXPECT_NEAR(golos.ascender, 12.74, 1e-9);
  EXPECT_NEAR(golos.descender, -2.86, 1e-9);
  EXPECT_NEAR(golos.leading, 0, 1e-9);
  EXPECT_NEAR(golos.lineHeight, 15.6, 1e-9);
  // JetBrains Mono: ascender 1020, descender −300 at 1000 units per em.
  const FontMetrics mono = bundleFonts().metrics(Font::custom("JetBrainsMono-SemiBold", 10));
  EXPECT_NEAR(mono.ascender, 10.2, 1e-9);
  EXPECT_NEAR(mono.descender, -3.0, 1e-9);
  EXPECT_NEAR(mono.lineHeight, 13.2, 1e-9);
}

TEST(FontLibrary, MissingFaceFallsBackToASystemFaceOfItsWeight) {
  const FontMetrics m = bundleFonts().metrics(Font::custom("NoSuchFace-SemiBold", 13));
  EXPECT_FALSE(m.face.empty());
  EXPECT_EQ(m.face.find("GolosText"), std::string::npos) << m.face;
  EXPECT_GT(m.lineHeight, 0);
  const FontMetrics regular = bundleFonts().metrics(Font::custom("NoSuchFace-Regular", 13));
  EXPECT_NE(regular.face, m.face) << "the weight must choose the face";
}

TEST(FontLibrary, TheFallbackIsBuiltOnlyWhenATextNeedsAFaceTheBundleLacks) {
  const FontLibrary fonts(drawtest::bundleFontPaths());
  for (const char* face : drawtest::kBundleFaces) {
    for (const char* text : {"Falkenstein", "Избранное Зюрих", "Zürich – Genève…"}) {
      TextStyle s = style(face, 13);
      s.lineLimit = 1;
      (void)TextLayout(fonts, text, s, {40.0, std::nullopt});
      (void)TextLayout(fonts, text, s, {});
    }
  }
  EXPECT_FALSE(fonts.hasLoadedFallback());
  (void)fonts.metrics(Font::system(13));
  EXPECT_TRUE(fonts.hasLoadedFallback());
}

TEST(FontLibrary, ATextSetBeforeTheFallbackIsLoadedComesOutAsWithIt) {
  // Hebrew is in no bundle face: the text loads the fallback and is set in it.
  const std::string text = "Tel Aviv תל אביב";
  const TextStyle s = style("GolosText-Regular", 13);
  const FontLibrary lazy(drawtest::bundleFontPaths());
  const TextLayout first(lazy, text, s, {});
  EXPECT_TRUE(lazy.hasLoadedFallback());
  const FontLibrary eager(drawtest::bundleFontPaths());
  eager.loadFallback();
  EXPECT_DOUBLE_EQ(first.size().width, TextLayout(eager, text, s, {}).size().width);
}

TEST(TextLayout, OneLineTakesExactlyTheLineHeight) {
  for (const char* face : drawtest::kBundleFaces) {
    for (double size : {11.0, 13.0, 15.0}) {
      const TextLayout text(bundleFonts(), "Falkenstein", style(face, size), {});
      EXPECT_EQ(text.lineCount(), 1);
      EXPECT_DOUBLE_EQ(text.size().height, bundleFonts().metrics(Font::custom(face, size)).lineHeight) << face;
    }
  }
}

TEST(TextLayout, LineSpacingGoesBetweenLinesOnly) {
  TextStyle s = style("GolosText-SemiBold", 15);
  s.lineSpacing = 2.5;
  const double d = bundleFonts().metrics(s.font).lineHeight;
  EXPECT_DOUBLE_EQ(TextLayout(bundleFonts(), "one", s, {}).size().height, d);
  EXPECT_DOUBLE_EQ(TextLayout(bundleFonts(), "one\ntwo\nthree", s, {}).size().height, 3 * d + 2 * 2.5);
}

TEST(TextLayout, IdealWidthIsTheWidestLine) {
  const TextStyle s = style("GolosText-Regular", 13);
  const double shortLine = TextLayout(bundleFonts(), "Not", s, {}).size().width;
  const double longLine = TextLayout(bundleFonts(), "protected yet", s, {}).size().width;
  const TextLayout both(bundleFonts(), "Not\nprotected yet", s, {});
  EXPECT_EQ(both.lineCount(), 2);
  EXPECT_DOUBLE_EQ(both.size().width, std::max(shortLine, longLine));
}

TEST(TextLayout, WrapsAtTheProposedWidthAndReportsTheWidestLine) {
  const TextStyle s = style("GolosText-Regular", 13);
  const TextLayout ideal(bundleFonts(), "Sign in to see your protection", s, {});
  const double width = ideal.size().width * 0.6;
  const TextLayout wrapped(bundleFonts(), "Sign in to see your protection", s, {width, std::nullopt});
  EXPECT_EQ(wrapped.lineCount(), 2);
  EXPECT_LE(wrapped.size().width, width);
  EXPECT_GT(wrapped.size().width, width * 0.5);
  // The ideal width itself never wraps.
  EXPECT_EQ(TextLayout(bundleFonts(), "Sign in to see your protection", s, {ideal.size().width, std::nullopt}).lineCount(), 1);
}

TEST(TextLayout, AWordWiderThanTheLineBreaksInside) {
  const TextLayout text(bundleFonts(), "Llanfairpwllgwyngyll", style("GolosText-Regular", 13), {40.0, std::nullopt});
  EXPECT_GT(text.lineCount(), 1);
  EXPECT_LE(text.size().width, 40.0);
}

TEST(TextLayout, LineLimitOneCutsAtTheTail) {
  TextStyle s = style("GolosText-SemiBold", 13);
  s.lineLimit = 1;
  const TextLayout text(bundleFonts(), "Frankfurt am Main, Hessen, Deutschland", s, {80.0, std::nullopt});
  EXPECT_EQ(text.lineCount(), 1);
  EXPECT_LE(text.size().width, 80.0 + 1e-9);
  EXPECT_DOUBLE_EQ(text.size().height, bundleFonts().metrics(s.font).lineHeight);
}

TEST(TextLayout, TruncationModeChoosesWhereTheEllipsisGoes) {
  TextStyle s = style("GolosText-Regular", 13);
  s.lineLimit = 1;
  const std::string text = "Frankfurt am Main, Hessen";
  auto shown = [&](TruncationMode mode) {
    s.truncationMode = mode;
    const TextLayout t(bundleFonts(), text, s, {80.0, std::nullopt});
    const View v = View::text(text).lineLimit(1).truncationMode(mode).font(s.font);
    const LayoutTree tree = LayoutTree::make(v, {80.0, std::nullopt}, bundleFonts());
    const LayoutTree::Node* n = tree.root();
    while (!n->children.empty()) n = &n->children.front();
    EXPECT_EQ(n->environment.truncationMode, mode);
    EXPECT_EQ(n->text->size(), t.size());
    return t.size().width;
  };
  EXPECT_LE(shown(TruncationMode::tail), 80.0);
  EXPECT_LE(shown(TruncationMode::head), 80.0);
  EXPECT_LE(shown(TruncationMode::middle), 80.0);
}

TEST(TextLayout, AProposedHeightKeepsTheLinesThatFit) {
  TextStyle s = style("GolosText-Regular", 13);
  const double d = bundleFonts().metrics(s.font).lineHeight;
  const std::string text = "one two three four five six seven eight nine ten";
  const TextLayout free(bundleFonts(), text, s, {60.0, std::nullopt});
  ASSERT_GT(free.lineCount(), 3);
  EXPECT_EQ(TextLayout(bundleFonts(), text, s, {60.0, 2 * d + 1}).lineCount(), 2);
  EXPECT_EQ(TextLayout(bundleFonts(), text, s, {60.0, 1.0}).lineCount(), 1);
}

TEST(TextLayout, TrackingWidensTheLine) {
  TextStyle s = style("GolosText-SemiBold", 11);
  const double plain = TextLayout(bundleFonts(), "FAVOURITES", s, {}).size().width;
  s.tracking = 0.88;
  const double tracked = TextLayout(bundleFonts(), "FAVOURITES", s, {}).size().width;
  // Between the ten letters, not after the last.
  EXPECT_NEAR(tracked - plain, 0.88 * 9, 0.01);
}

TEST(TextLayout, MinimumScaleShrinksOneLineBeforeCutting) {
  TextStyle s = style("JetBrainsMono-SemiBold", 5.32);
  s.lineLimit = 1;
  s.minimumScaleFactor = 0.4;
  const TextLayout fits(bundleFonts(), "DE", s, {10.0, std::nullopt});
  EXPECT_DOUBLE_EQ(fits.fontScale(), 1);
  const double natural = TextLayout(bundleFonts(), "ABCDEF", s, {}).size().width;
  const TextLayout shrunk(bundleFonts(), "ABCDEF", s, {natural * 0.7, std::nullopt});
  EXPECT_NEAR(shrunk.fontScale(), 0.7, 1e-3);
  EXPECT_EQ(shrunk.lineCount(), 1);
  EXPECT_LE(shrunk.size().width, natural * 0.7 + 1e-6);
  const TextLayout floor(bundleFonts(), "ABCDEFGHIJKLMNOP", s, {10.0, std::nullopt});
  EXPECT_DOUBLE_EQ(floor.fontScale(), 0.4);
  EXPECT_LE(floor.size().width, 10.0 + 1e-6);
}

TEST(TextLayout, TextIsNeverReadAsMarkup) {
  const TextStyle s = style("GolosText-Regular", 13);
  const TextLayout markup(bundleFonts(), "<b>Köln</b> & Co", s, {});
  const TextLayout plain(bundleFonts(), "Köln", s, {});
  EXPECT_GT(markup.size().width, plain.size().width * 2);
  EXPECT_EQ(TextLayout(bundleFonts(), "bad \xff\xfe utf8", s, {}).lineCount(), 1);
}

// Every newline breaks the line inside the one paragraph as a line feed
// does: a one-line label stays one line, and a free text takes one line more.
TEST(TextLayout, EveryNewlineBreaksTheLineAsALineFeedDoes) {
  TextStyle limited = style("GolosText-Regular", 13);
  limited.lineLimit = 1;
  const TextStyle free = style("GolosText-Regular", 13);
  const TextLayout lineFeedLimited(bundleFonts(), "Berlin\nMitte", limited, {200.0, std::nullopt});
  const TextLayout lineFeedFree(bundleFonts(), "Berlin\nMitte", free, {200.0, std::nullopt});
  ASSERT_EQ(lineFeedLimited.lineCount(), 1);
  ASSERT_EQ(lineFeedFree.lineCount(), 2);
  for (const char* text : {"Berlin\rMitte", "Berlin\r\nMitte", "Berlin\u2029Mitte", "Berlin\u2028Mitte",
                           "Berlin\u0085Mitte", "Berlin\vMitte", "Berlin\fMitte"}) {
    const TextLayout one(bundleFonts(), text, limited, {200.0, std::nullopt});
    EXPECT_EQ(one.lineCount(), 1) << text;
    EXPECT_EQ(one.size(), lineFeedLimited.size()) << text;
    EXPECT_EQ(one.laidOutText(), lineFeedLimited.laidOutText()) << text;
    const TextLayout two(bundleFonts(), text, free, {200.0, std::nullopt});
    EXPECT_EQ(two.lineCount(), 2) << text;
    EXPECT_EQ(two.size(), lineFeedFree.size()) << text;
  }
}

// However long a text, what is handed to Pango is bounded by what the
// proposal can show, and it is the text's start (tail truncation).
TEST(TextLayout, ALongTextLaysOutOnlyWhatItsLinesCanShow) {
  std::string spaced;
  while (spaced.size() < 36000) spaced += "Falkenstein ";
  const TextStyle plain = style("GolosText-Regular", 13);
  TextStyle oneLine = plain;
  oneLine.lineLimit = 1;
  struct Case {
    const char* what;
    TextStyle style;
    ProposedSize proposal;
    std::size_t graphemes;
    int lines;
  } cases[] = {
      // A one-line row: its 151.5 points hold at most 117 clusters a tenth of an em wide.
      {"one line", oneLine, {151.5, 17.6}, 2 * 118 + 1, 1},
      {"three lines that fit", plain, {110.0, 52.6}, 2 * 3 * 85 + 1, 3},
      {"no width", plain, {}, maxLaidOutGraphemes, 1},
      {"no limit at no width", plain, {0.0, std::nullopt}, 2 * maxLaidOutLines + 1, maxLaidOutLines},
      {"no limit", plain, {110.0, std::nullopt}, maxLaidOutGraphemes, maxLaidOutLines},
  };
  for (const std::string& text : {std::string(32000, 'a'), spaced}) {
    for (const Case& c : cases) {
      const TextLayout layout(bundleFonts(), text, c.style, c.proposal);
      EXPECT_LE(text::graphemeCount(layout.laidOutText()), c.graphemes) << c.what;
      EXPECT_EQ(layout.laidOutText().compare(0, 100, text, 0, 100), 0) << c.what;
      EXPECT_LE(layout.lineCount(), c.lines) << c.what;
      if (c.proposal.width) {
        // At no width, each line is one cluster: at most an em.
        EXPECT_LE(layout.size().width, std::max(*c.proposal.width, 13.0) + 1e-9) << c.what;
      }
    }
  }
}

// Drawn after the text was measured at other proposals, each layout draws
// the lines it measured, as a layout made for it alone does.
TEST(TextSetter, EveryLayoutDrawsItsOwnLinesFromTheOneSetting) {
  TextStyle s = style("GolosText-Regular", 13);
  s.alignment = TextAlignment::center;
  const std::string text = "Frankfurt am Main, Hessen, Deutschland";
  const double d = bundleFonts().metrics(s.font).lineHeight;
  const ProposedSize proposals[] = {{}, {60.0, std::nullopt}, {60.0, 2 * d}, {0.0, d}, {500.0, std::nullopt}};
  TextSetter setter(bundleFonts(), text, s);
  std::vector<TextLayout> measured;
  for (const ProposedSize& p : proposals) measured.push_back(setter.layout(p));

  const auto drawn = [](const TextLayout& layout) {
    const Bitmap bitmap(240, 120);
    cairo_t* cr = cairo_create(bitmap.surface());
    layout.draw(cr, Rect(0, 0, 240, 120), {0, 0, 0, 1});
    cairo_destroy(cr);
    cairo_surface_flush(bitmap.surface());
    std::vector<Pixel> pixels;
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) pixels.push_back(bitmap.pixel(x, y));
    }
    return pixels;
  };
  for (std::size_t i = std::size(proposals); i-- > 0;) {
    const TextLayout alone(bundleFonts(), text, s, proposals[i]);
    EXPECT_EQ(measured[i].size(), alone.size()) << i;
    EXPECT_EQ(measured[i].lineCount(), alone.lineCount()) << i;
    EXPECT_TRUE(drawn(measured[i]) == drawn(alone)) << i;
  }
}

struct BreakCase {
  const char* text;
  double widthOfPrefix;  // the width is that of the text's first n UTF-8 bytes plus a little
  std::size_t prefixBytes;
  std::size_t expectedUnits;
};

TEST(SuggestLineBreak, CountsUTF16UnitsOfTheFirstLine) {
  const Font font = Font::custom("GolosText-Regular", 13);
  TextStyle s;
  s.font = font;
  auto widthOf = [&](const std::string& t) { return TextLayout(bundleFonts(), t, s, {}).size().width; };
  // Breaks after white space, which stays on the line.
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "Sign in to see", font, widthOf("Sign in") + 2), 8u);
  // The whole text when it fits; nothing for an empty text.
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "Sign in", font, 500), 7u);
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "", font, 500), 0u);
  // UTF-16: "Zürich" is 6 units; a character beyond the BMP counts two.
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "Zürich Genève", font, widthOf("Zürich") + 2), 7u);
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "\xF0\x9F\x98\x80 Genève", font, 500), 9u);
  // A word wider than the line is broken inside it.
  const std::size_t inside = suggestLineBreak(bundleFonts(), "Llanfairpwllgwyngyll", font, 40);
  EXPECT_GT(inside, 0u);
  EXPECT_LT(inside, 20u);
  // Cyrillic, two bytes per letter but one UTF-16 unit.
  EXPECT_EQ(suggestLineBreak(bundleFonts(), "Войдите чтобы", font, widthOf("Войдите") + 2), 8u);
  // A newline ends the line and stays on it, whichever it is.
  for (const auto& [text, units] : std::vector<std::pair<std::string, std::size_t>>{
           {"Sign\nin", 5u}, {"Sign\r\nin", 6u}, {"Sign\rin", 5u}, {"Sign\u2029in", 5u}, {"Sign\u0085in", 5u}}) {
    EXPECT_EQ(suggestLineBreak(bundleFonts(), text, font, 500), units) << text;
  }
}

// The line-height rule the rooms apply to every text: a one-line text
// padded by `top` and `extra − top` is exactly L high.
TEST(TextLayout, PaddedToTheLineHeightAOneLineTextIsExactlyL) {
  for (double lineHeight : {14.0, 18.0, 20.0}) {
    const Font font = Font::custom("GolosText-SemiBold", 15);
    const FontMetrics m = bundleFonts().metrics(font);
    const double extra = lineHeight - m.lineHeight;
    const double top = std::floor((lineHeight - (std::round(-m.descender) + std::round(m.ascender))) * 0.5) +
                       std::round(m.ascender) - m.ascender;
    const View text = View::text("Connected")
                          .lineSpacing(std::max(extra, 0.0))
                          .padding(Edge::top, top)
                          .padding(Edge::bottom, extra - top)
                          .font(font);
    const LayoutTree tree = LayoutTree::make(text, {130.0, std::nullopt}, bundleFonts());
    EXPECT_NEAR(tree.size().height, lineHeight, 1e-9);
  }
}

TEST(TextLayout, EnvironmentReachesTextThroughModifiers) {
  const View eyebrow = View::text("избранное")
                           .accessibilityIdentifier("eyebrow")
                           .padding(Edge::top, 1)
                           .textCase(TextCase::uppercase)
                           .locale("ru-RU")
                           .tracking(0.88)
                           .font(Font::custom("GolosText-SemiBold", 11));
  const LayoutTree tree = LayoutTree::make(eyebrow, {200.0, std::nullopt}, bundleFonts());
  const LayoutTree::Node* node = tree.root();
  while (!node->children.empty()) node = &node->children.front();
  EXPECT_EQ(node->shownText, "ИЗБРАННОЕ");
  EXPECT_DOUBLE_EQ(node->environment.tracking, 0.88);
  EXPECT_EQ(node->environment.font.postScriptName, "GolosText-SemiBold");

  const View turkish = View::text("istanbul").textCase(TextCase::uppercase).locale("tr");
  const LayoutTree t = LayoutTree::make(turkish, {}, bundleFonts());
  node = t.root();
  while (!node->children.empty()) node = &node->children.front();
  EXPECT_EQ(node->shownText, "İSTANBUL");
}

TEST(TextLayout, FixedSizeHorizontallyKeepsTheIdealWidth) {
  const View label = View::text("Sign in to see\nyour protection").accessibilityIdentifier("t").fixedSize(true, false);
  const LayoutTree tree = LayoutTree::make(label, {40.0, std::nullopt}, bundleFonts());
  const TextLayout ideal(bundleFonts(), "Sign in to see\nyour protection", TextStyle(), {});
  EXPECT_DOUBLE_EQ(tree.size().width, ideal.size().width);
  EXPECT_GT(tree.size().width, 40.0);
}

TEST(TextLayout, StackGivesTextWhatItsSiblingsLeave) {
  const View row = View::hstack(VerticalAlignment::center, 6,
                                {View::color(Color::black()).frame(14, 14),
                                 View::text("Frankfurt am Main").lineLimit(1).accessibilityIdentifier("city")})
                       .font(Font::custom("GolosText-Regular", 13));
  const LayoutTree tree = LayoutTree::make(row, {70.0, 20.0}, bundleFonts());
  const auto report = ElementReport::collect(tree);
  ASSERT_EQ(report.accessibility.size(), 1u);
  EXPECT_NEAR(report.accessibility[0].frame.minX(), 20, 1e-9);
  EXPECT_LE(report.accessibility[0].frame.width(), 50 + 1e-9);
}

}  // namespace
}  // namespace vesk::platform
