#include "VeskWidgets/WidgetRoomWrappedText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/draw/ElementReport.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk {
namespace {

using platform::Font;
using platform::FontWeight;
using platform::LayoutTree;
using platform::TextLayout;
using platform::View;
using platform::drawtest::bundleFonts;

const Font kFont = Font::custom("GolosText-Regular", 13);

double widthOf(const std::string& text, const Font& font = kFont) {
  platform::TextStyle style;
  style.font = font;
  return TextLayout(bundleFonts(), text, style, {}).size().width;
}

// Just wide enough for the widest of the lines, too narrow for any two.
double widest(std::initializer_list<std::string> lines) {
  double w = 0;
  for (const auto& line : lines) w = std::max(w, widthOf(line));
  return w + 0.5;
}

std::string broken(const std::string& text, double width, const Font& font = kFont) {
  return WidgetRoomWrappedText::brokenText(text, width, font, bundleFonts());
}

TEST(WidgetRoomWrappedText, LeavesTextUnchangedForThePlatformToWrap) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string text;
    double width;
    const char* why;
  };
  const Case cases[] = {
      {"Signed out", 500, "fits on one line"},
      {"", 100, "empty"},
      {"Signed\nout", 20, "has a break of its own"},
      {"Signed out", 0, "no width"},
      {"Signed out", -5, "negative width"},
      {"Signed out", nan, "width not a number"},
      {"Supercalifragilistic", 40, "one word wider than the line"},
      {"Go Supercalifragilistic", widthOf("Go Super"), "the second line breaks inside a word"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(broken(c.text, c.width), c.text) << c.why;
  }
}

TEST(WidgetRoomWrappedText, BreaksAfterWhiteSpaceAndTrimsEveryLine) {
  struct Case {
    std::string text;
    double width;
    std::string expected;
  };
  const Case cases[] = {
      {"Signed out", widthOf("Signed ") + 1, "Signed\nout"},
      {"You are not signed in", widthOf("You are not ") + 1, "You are not\nsigned in"},
      {"one two three", widthOf("three") + 1, "one\ntwo\nthree"},
      // Spaces and tabs at the ends of every line go; inner runs stay.
      {"  one\t two  ", widthOf("one\t two") - 1, "one\ntwo"},
      {"Вход не выполнен", widest({"Вход не", "выполнен"}), "Вход не\nвыполнен"},
      // Positions count UTF-16 units: characters outside the BMP take two.
      {"\U0001F600\U0001F600 ok go", widest({"\U0001F600\U0001F600", "ok go"}), "\U0001F600\U0001F600\nok go"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(broken(c.text, c.width), c.expected) << c.text;
  }
}

TEST(WidgetRoomWrappedText, MeasuresInTheRoomFaceOfItsWeightAndFamily) {
  struct Case {
    FontWeight weight;
    bool mono;
    const char* face;
    FontWeight fallback;
  };
  const Case cases[] = {
      {FontWeight::regular, false, "GolosText-Regular", FontWeight::regular},
      {FontWeight::semibold, false, "GolosText-SemiBold", FontWeight::semibold},
      {FontWeight::bold, true, "JetBrainsMono-SemiBold", FontWeight::bold},
      {FontWeight::light, false, "GolosText-Regular", FontWeight::light},
  };
  for (const Case& c : cases) {
    const Font font = WidgetRoomWrappedText("x", 100, 13, c.weight, c.mono, "footnote").measuringFont();
    EXPECT_EQ(font.postScriptName, c.face);
    EXPECT_EQ(font.size, 13);
    EXPECT_EQ(font.weight, c.fallback) << c.face;
    EXPECT_EQ(font.design, platform::FontDesign::standard) << "the fallback is the plain system face";
  }
  // The face decides the breaks: the same width breaks a monospaced text sooner.
  const std::string text = "Sign in to protect";
  const double width = widthOf("Sign in to") + 0.5;
  EXPECT_EQ(broken(text, width), "Sign in to\nprotect");
  EXPECT_EQ(broken(text, width, Font::custom("JetBrainsMono-Regular", 13)), "Sign in\nto\nprotect");
}

const LayoutTree::Node* textNode(const LayoutTree::Node* at) {
  while (at->text == nullptr && !at->children.empty()) at = &at->children.front();
  return at->text ? at : nullptr;
}

TEST(WidgetRoomWrappedText, ShowsTheBrokenLinesAtTheirIdealWidthLabelledWithTheWholeText) {
  const std::string text = "You are not signed in";
  const double width = widthOf("You are not ") + 1;
  const View view = WidgetRoomWrappedText(text, width, 13, FontWeight::regular, false)
                        .body(bundleFonts())
                        .accessibilityIdentifier("label")
                        .font(kFont);
  // Offered less than the measured width: the broken lines are not wrapped again.
  const auto tree = LayoutTree::make(view, {width - 20, 200.0}, bundleFonts());
  const auto* node = textNode(tree.root());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->shownText, "You are not\nsigned in");
  EXPECT_EQ(node->text->lineCount(), 2);
  EXPECT_GT(node->frame.size.width, width - 20);
  const auto report = platform::ElementReport::collect(tree);
  EXPECT_EQ(report.accessibility.at(0).label, text);
}

TEST(WidgetRoomWrappedText, LeavesAnUnbrokenTextFreeToWrap) {
  const std::string text = "Supercalifragilistic expialidocious";
  const View view =
      WidgetRoomWrappedText(text, 40, 13, FontWeight::regular, false).body(bundleFonts()).font(kFont);
  const auto tree = LayoutTree::make(view, {widthOf("Supercalifragilistic ") + 1, 200.0}, bundleFonts());
  const auto* node = textNode(tree.root());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->shownText, text);
  EXPECT_EQ(node->text->lineCount(), 2) << "the platform wraps it at the offered width";
}

}  // namespace
}  // namespace vesk
