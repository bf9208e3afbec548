/*
 * Checks the parser that turns SVG path text into path elements, and the cache that keeps parsed
 * paths by their text. A table of inputs covers number syntax, commands and remembered control
 * points by comparing a textual description of the result. Arcs are checked numerically, since
 * they become cubic curves with computed control points. The remaining tests show that parsing
 * ignores the process's locale, which one of them changes and restores, and that threads asking
 * for the same text at once leave a single cache entry.
 */
#include "VeskWidgets/SVGPath.hpp"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ScopeEnd.hpp"
#include "tests/VeskWidgets/PathDescription.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using platform::Path;
using testing::describe;

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits only.
struct ParseCase {
  const char* name;
  const char* data;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a parameter; without it,
// failures would show the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, BuildsTheExpectedPath) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(describe(SVGPath::parse(c.data)), c.expected) << "data: " << c.data;
}

// Expected paths are in absolute coordinates. In the first case the relative line goes from
// 5.8,10.3 by 2.8,2.8 to 8.6,13.1, and then by 5.6,-6 to 14.2,7.1. A smooth curve mirrors the last
// control point about the current point: 2,1 about 3,0 gives 4,-1. Some errors end just the
// command, as with "L 3 L 4 5", where the next letter is still read; others, such as an unknown
// letter, end the parse and keep what was built before.
const ParseCase parseCases[] = {
    // Numbers and separators.
    {"MinusSignSeparatesNumbers", "M 5.8 10.3 l 2.8 2.8 5.6-6", "M5.8,10.3 L8.6,13.1 L14.2,7.1"},
    {"ExtraPairAfterMoveIsLine", "M 3.6 17.1 16.6 3.3", "M3.6,17.1 L16.6,3.3"},
    {"SecondDecimalPointStartsNumber", "M.06.06", "M0.06,0.06"},
    {"Exponent", "M1e5 2", "M100000,2"},
    {"SignedExponentAndLeadingPlus", "M+1.5e+1-2E-1", "M15,-0.2"},
    {"CommasAndAllFiveSeparators", "M1,2\tL\r3\n4 , 5,6", "M1,2 L3,4 L5,6"},
    {"ExponentWithoutDigitsIsNoNumber", "M 1e 2", ""},
    {"SecondExponentIsNoNumber", "M 1e5e3 0", ""},
    {"ExponentBeforeAnyDigitEndsParse", "M 0 0 L 1 e2", "M0,0"},
    {"StrayPointIsDropped", "M 0 0 L 1 1 . 2 2", "M0,0 L1,1 L2,2"},
    {"StraySignIsDropped", "M 0 0 L 1 1 - 2 2", "M0,0 L1,1 L2,2"},
    {"ExponentThenPointEndsNumber", "M 1e2.5 0", "M100,0.5"},
    {"NonAsciiNumeralIsNoNumber", "M \u0663 1", ""},
    {"OtherWhiteSpaceIsNoSeparator", "M 0 0\fL 1 1", "M0,0"},
    {"EmptyText", "", ""},
    {"SeparatorsOnly", " ,\n\t\r", ""},
    // Commands.
    {"MissingMoveNumberEndsParse", "M 1", ""},
    {"MissingNumberEndsCommandOnly", "M 1 2 L 3 L 4 5", "M1,2 L4,5"},
    {"HorizontalAndVertical", "M 1 1 h 2 v 3 H 0 V 0", "M1,1 L3,1 L3,4 L0,4 L0,0"},
    {"ImplicitLinesAfterRelativeMove", "m 1 1 2 2 3 3", "M1,1 L3,3 L6,6"},
    {"ImplicitLinesAfterAbsoluteMove", "M 1 1 2 2 3 3", "M1,1 L2,2 L3,3"},
    {"ImplicitRepeatAfterNewLetter", "M 0 0 l 1 0 1 0", "M0,0 L1,0 L2,0"},
    {"NumbersAfterCloseEndParse", "M 1 1 L 2 2 Z 3 3", "M1,1 L2,2 Z"},
    {"MoveAfterCloseIsRelativeToSubpathStart", "M 1 1 L 4 1 L 4 4 z m 1 1 l 1 0", "M1,1 L4,1 L4,4 Z M2,2 L3,2"},
    {"UnknownLetterEndsParse", "M 0 0 L 1 1 X 2 2", "M0,0 L1,1"},
    {"ExponentLetterAsCommandEndsParse", "M 0 0 E 1 1", "M0,0"},
    {"NonAsciiLetterEndsParse", "M 1 1 L 2 2 \u00e9 3", "M1,1 L2,2"},
    {"UnacceptedCharacterEndsParse", "M 0 0 L 1 1 # 2 2", "M0,0 L1,1"},
    {"LineBeforeAnyMoveIsHandedOn", "L 1 1", "L1,1"},
    {"RelativeCubic", "M 1 1 c 1 1 2 1 3 0", "M1,1 C2,2 3,2 4,1"},
    {"RelativeQuadratic", "M 1 1 q 1 1 2 0", "M1,1 Q2,2 3,1"},
    // Remembered control points.
    {"SmoothCubicAfterLineStartsAtCurrentPoint", "M 0 0 L 1 0 S 3 2 4 0", "M0,0 L1,0 C1,0 3,2 4,0"},
    {"SmoothCubicReflectsCubic", "M 0 0 C 1 1 2 1 3 0 S 5 -1 6 0", "M0,0 C1,1 2,1 3,0 C4,-1 5,-1 6,0"},
    {"SmoothCubicRunReflectsPrevious", "M 0 0 S 1 1 2 0 3 -1 4 0", "M0,0 C0,0 1,1 2,0 C3,-1 3,-1 4,0"},
    {"SmoothQuadraticReflectsQuadratic", "M 0 0 Q 1 1 2 0 T 4 0 6 0", "M0,0 Q1,1 2,0 Q3,-1 4,0 Q5,1 6,0"},
    {"SmoothQuadraticAfterCubicStartsAtCurrentPoint", "M 0 0 C 1 1 2 1 3 0 T 5 0", "M0,0 C1,1 2,1 3,0 Q3,0 5,0"},
    {"EmptyCurveCommandKeepsMemory", "M 0 0 C 1 1 2 1 3 0 C S 5 -1 6 0", "M0,0 C1,1 2,1 3,0 C4,-1 5,-1 6,0"},
    {"CloseForgetsMemory", "M 0 0 C 1 1 2 1 3 0 Z S 5 -1 6 0", "M0,0 C1,1 2,1 3,0 Z C0,0 5,-1 6,0"},
    // Arcs that need no curve arithmetic.
    {"ArcWithZeroRadiusIsLine", "M 0 0 A 0 5 0 0 1 10 0", "M0,0 L10,0"},
    {"ArcToCurrentPointDrawsNothing", "M 1 1 A 5 5 0 0 1 1 1 L 2 2", "M1,1 L2,2"},
    {"ArcWithBadFlagEndsCommand", "M 0 0 A 5 5 0 2 1 10 0 L 1 1", "M0,0 L1,1"},
    {"ArcFlagAtEndOfText", "M 0 0 A 5 5 0 1", "M0,0"},
    {"ArcToInfinityIsLine", "M 0 0 A 5 5 0 0 1 1e999 0", "M0,0 Linf,0"},
    {"ArcWithInfiniteRadiusIsLine", "M 0 0 A 1e999 5 0 0 1 10 0", "M0,0 L10,0"},
};

INSTANTIATE_TEST_SUITE_P(SVGPath, ParseTable, ::testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

int cubicCount(const Path& path) {
  int n = 0;
  // The comparison adds 1 for a cubic and 0 for any other kind.
  for (const auto& e : path.elements()) n += e.kind == Path::ElementKind::cubicCurve;
  return n;
}

void expectNear(platform::Point actual, platform::Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(SVGPathArc, HalfCircleIsTwoQuarterCurves) {
  const Path path = SVGPath::parse("M 0 0 A 5 5 0 0 1 10 0");
  ASSERT_EQ(path.elements().size(), 3u);
  // This is the usual handle length for a circular arc, 4/3 * tan(angle / 4) * radius. For a
  // quarter turn the tangent is of pi / 8, and with radius 5 the result is about 2.76.
  const double k = 4.0 / 3.0 * std::tan(3.141592653589793 / 8) * 5;
  // Element 0 is the move, so the curves start at index 1.
  const auto& first = path.elements()[1];
  const auto& second = path.elements()[2];
  // Sweep set: the positive-angle way round, over the top of the screen.
  expectNear(first.points[0], {0, -k});
  expectNear(first.points[1], {5 - k, -5});
  expectNear(first.points[2], {5, -5});
  expectNear(second.points[0], {5 + k, -5});
  expectNear(second.points[1], {10, -k});
  expectNear(second.points[2], {10, 0});
}

TEST(SVGPathArc, SweepFlagChoosesTheSide) {
  const Path path = SVGPath::parse("M 0 0 A 5 5 0 0 0 10 0");
  ASSERT_EQ(path.elements().size(), 3u);
  // With the sweep flag cleared the arc passes through (5, 5), the mirror image of the (5, -5) it
  // reaches with the flag set.
  expectNear(path.elements()[1].points[2], {5, 5});
}

TEST(SVGPathArc, FlagsNeedNoSeparators) {
  // A flag is a single character, so "0110 0" reads as flags 0 and 1, then x 10 and y 0.
  EXPECT_EQ(describe(SVGPath::parse("M 0 0 A 5 5 0 0110 0")), describe(SVGPath::parse("M 0 0 A 5 5 0 0 1 10 0")));
}

TEST(SVGPathArc, SegmentCountFollowsTheTurn) {
  // One curve is used for each quarter turn begun. The first arc's chord of about 1 on radius 5
  // turns by about 11.5 degrees and needs one; a half turn needs two.
  EXPECT_EQ(cubicCount(SVGPath::parse("M 0 0 A 5 5 0 0 1 1 0.1")), 1);
  EXPECT_EQ(cubicCount(SVGPath::parse("M 0 0 A 5 5 0 0 1 10 0")), 2);
  // Nearly a full turn: more than three quarters.
  EXPECT_EQ(cubicCount(SVGPath::parse("M 0 0 A 5 5 0 1 1 0.1 0")), 4);
}

TEST(SVGPathArc, TooSmallRadiiAreEnlarged) {
  // The end points are 10 apart, so no circle with a radius under 5 reaches both, and radius 1 is
  // scaled up to 5.
  const Path small = SVGPath::parse("M 0 0 A 1 1 0 0 1 10 0");
  const Path exact = SVGPath::parse("M 0 0 A 5 5 0 0 1 10 0");
  ASSERT_EQ(small.elements().size(), exact.elements().size());
  for (std::size_t i = 0; i < small.elements().size(); ++i) {
    // Kinds of element use different numbers of points, so the loop compares just those that this
    // kind has.
    for (int p = 0; p < Path::pointCount(small.elements()[i].kind); ++p) {
      expectNear(small.elements()[i].points[p], exact.elements()[i].points[p]);
    }
  }
}

TEST(SVGPathArc, RotatedEllipseEndsExactlyAtTheDataEndPoint) {
  // The arc starts at (2, 3) and ends 7 and 4 further on, at (9, 7); the line then adds 1 to x.
  // Comparing the line's end shows that rounding in the arc doesn't carry over into the commands
  // after it.
  const Path path = SVGPath::parse("M 2 3 a 6 3 30 1 0 7 4 l 1 0");
  ASSERT_GE(path.elements().size(), 3u);
  // The line is relative to the end point read from the data.
  expectNear(path.elements().back().points[0], {10, 7});
  // The arc's last curve is the element before the line, and its third point is its end. The size
  // check above keeps this index in range.
  const auto& lastArc = path.elements()[path.elements().size() - 2];
  expectNear(lastArc.points[2], {9, 7});
}

TEST(SVGPathArc, NegativeRadiiActAsPositive) {
  EXPECT_EQ(describe(SVGPath::parse("M 0 0 A -5 -5 0 0 1 10 0")), describe(SVGPath::parse("M 0 0 A 5 5 0 0 1 10 0")));
}

// The parser must not follow the process locale: under a comma-decimal
// locale "2.5" still reads as two and a half.
TEST(SVGPathLocale, ReadsPointDecimalsUnderACommaLocale) {
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "fr_FR.UTF-8"};
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  // A null locale name only queries the setting. The answer is copied because later setlocale
  // calls may overwrite the string it points to.
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  // Once one locale has been accepted, the short circuit skips the remaining candidates.
  for (const char* name : candidates) switched = switched || setlocale(LC_NUMERIC, name) != nullptr;
  // Build a German locale into a private folder when the system has none;
  // the folder and LOCPATH go when the test ends.
  const testing::TemporaryDirectory dir;
  const char* previousLocPath = std::getenv("LOCPATH");
  // Copied before setenv can invalidate the pointer. An empty optional records that the variable
  // was unset, which differs from set but empty.
  const std::optional<std::string> savedLocPath =
      previousLocPath ? std::optional<std::string>(previousLocPath) : std::nullopt;
  // Runs on every way out of the test, including the skip and a failed assertion, so later tests
  // see the locale and LOCPATH they started with.
  const platform::ScopeEnd restore([&saved, &savedLocPath] {
    setlocale(LC_NUMERIC, saved.c_str());
    if (savedLocPath) {
      setenv("LOCPATH", savedLocPath->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  });
  if (!switched) {
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (dir.path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    // A failure, such as localedef not being installed, leaves switched false, and the test is
    // skipped rather than failed.
    if (std::system(command.c_str()) == 0) {
      // LOCPATH has to be set before setlocale, which looks there for the new locale.
      setenv("LOCPATH", dir.path().c_str(), 1);
      switched = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
  }
  if (!switched) GTEST_SKIP() << "no comma-decimal locale available";
  // Confirms that the decimal sign really is a comma now; otherwise the check below would prove
  // nothing.
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  // The comma in "0.25,3" must still separate two numbers, even though it is the locale's decimal
  // sign.
  EXPECT_EQ(describe(SVGPath::parse("M 2.5 1e-1 L 0.25,3")), "M2.5,0.1 L0.25,3");
}

TEST(SVGPathCache, ServesTheParsedPathAndKeepsIt) {
  const std::string data = "M 1 2 L 3 4 Q 5 6 7 8 Z";
  auto& cache = SVGPath::Cache::shared();
  const Path first = SVGPath::path(data);
  EXPECT_EQ(first, SVGPath::parse(data));
  {
    // The block ends the guard early, so the mutex is free again before path() is next called;
    // std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> guard(cache.lock);
    ASSERT_EQ(cache.storage.count(data), 1u);
  }
  EXPECT_EQ(SVGPath::path(data), first);
  EXPECT_EQ(&SVGPath::Cache::shared(), &cache);
}

TEST(SVGPathCache, ConcurrentFirstUseStoresOneEntry) {
  constexpr int threads = 8;
  // No other test here uses this text, so the threads below are the first in these tests to ask
  // the cache for it.
  const std::string data = "M 0 0 C 1 2 3 4 5 6 A 2 3 10 1 0 9 9 Z";
  const Path expected = SVGPath::parse(data);
  // Each worker counts down and then waits for the rest, so all eight call path() at nearly the
  // same moment.
  std::latch start(threads);
  // Sized in advance so that each thread writes an element of its own and the vector never
  // reallocates. The index is captured by value because the loop goes on changing it.
  std::vector<Path> results(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = SVGPath::path(data);
    });
  }
  // Results may be read only after all the workers have finished writing them.
  for (auto& worker : workers) worker.join();
  for (const Path& result : results) EXPECT_EQ(result, expected);
  auto& cache = SVGPath::Cache::shared();
  // Held to the end of the test, as both checks below read the shared map directly.
  std::lock_guard<std::mutex> guard(cache.lock);
  EXPECT_EQ(cache.storage.count(data), 1u);
  EXPECT_EQ(cache.storage.at(data), expected);
}

}  // namespace
}  // namespace vesk
