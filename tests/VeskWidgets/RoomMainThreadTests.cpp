/*
 * Draws the same widget rooms on the main thread and on a second thread, and checks that the two
 * results match while the second run alone writes main-thread reports to stderr. Each case pairs a
 * room builder with a size and the report sources it should produce, in order. The builder goes
 * through one helper that builds, lays out and renders it, and another helper splits the captured
 * stderr text into source and line pairs. The shared main queue has to be run on the test's own
 * thread before anything is built, because that settles which thread counts as main.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VeskWidgets/MacMediumWidgetRoomLayout.hpp"
#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/draw/Renderer.hpp"
#include "tests/VeskWidgets/RoomFixture.hpp"

namespace vesk {
namespace {

using platform::Size;
using platform::View;
using platform::drawtest::bundleFonts;
using roomtest::Collected;

struct Drawing {
  Collected collected;
  // A one-pixel placeholder lets a Drawing be made empty first and assigned later from another
  // thread.
  platform::Bitmap bitmap{1, 1};
};

// Builds the room, lays it out once and draws that one layout, so every body
// in it is built exactly once.
Drawing draw(const std::function<View()>& room, Size size) {
  // The room is called once and its view held in a local, because a second call would repeat the
  // checks and double the reports the test counts.
  Drawing d;
  const View built = room();
  const platform::LayoutTree tree = roomtest::collectorInto(d.collected, built).resolve(size, bundleFonts());
  d.bitmap = platform::render(tree, {platform::Appearance::dark, 1});
  return d;
}

struct Report {
  std::string source;
  int line = 0;
};

// Each line of `captured` as "<source>:<line>: expected to run on the main
// thread"; a line of any other form fails the test.
std::vector<Report> reportsIn(const std::string& captured) {
  static const std::string tail = ": expected to run on the main thread";
  std::vector<Report> reports;
  std::size_t at = 0;
  while (at < captured.size()) {
    const std::size_t end = captured.find('\n', at);
    const std::string line = captured.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? captured.size() : end + 1;
    // The first colon ends the source, since the tail starts with a colon of its own. In
    // "WidgetRoomFit:12: expected to run on the main thread" the colon is at 13 and 16 characters
    // precede the tail, so the number is the 16 - 13 - 1 = 2 characters "12".
    const std::size_t colon = line.find(':');
    const bool tailed = line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    const std::string number =
        colon == std::string::npos || !tailed ? "" : line.substr(colon + 1, line.size() - tail.size() - colon - 1);
    // An unfinished last line, a missing number and a number with other characters in it all fail
    // the test, but the loop goes on so that later lines are still read.
    if (end == std::string::npos || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      ADD_FAILURE() << "not a whole report line: \"" << line << "\"";
      continue;
    }
    reports.push_back({line.substr(0, colon), std::stoi(number)});
  }
  return reports;
}

int differingPixels(const platform::Bitmap& a, const platform::Bitmap& b) {
  // A size mismatch gives -1, which can't be mistaken for the 0 that means equal bitmaps.
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
  }
  return differing;
}

// A room built on another thread reports each check it passes there once, in
// the order they run (the fit's reader, the medium builder's rows, the
// layout's body), and draws exactly what the main thread draws; built on the
// main thread, it reports nothing.
TEST(WidgetRooms, ABuildOffTheMainThreadIsReportedOnceForEachCheckAndDrawnTheSame) {
  platform::MainQueue::shared().runUntilIdle();  // this thread is the shared queue's
  bundleFonts();

  const RoomSettings teal{VeskAccent::teal};
  // Both props are made here, on the main thread and outside any capture, so the cases that use
  // them expect the layout's report alone. The third case makes its props inside the room instead,
  // which adds one builder report for each of the two rows.
  const auto smallProps = MacSmallWidgetRoomView::props(roomtest::falkenstein());
  const auto mediumProps = MacMediumWidgetRoomView::props(roomtest::falkenstein(), teal);
  const std::string small = "MacSmallWidgetRoom.generated", medium = "MacMediumWidgetRoom.generated",
                    builder = "MacMediumWidgetRoomView", fit = "WidgetRoomFit";
  struct Case {
    const char* name;
    std::function<View()> room;
    Size size;
    std::vector<std::string> sources;
  };
  const Case cases[] = {
      {"small layout", [&] { return MacSmallWidgetRoomLayout(smallProps).body(bundleFonts(), teal); },
       macSmallRoomSize, {small}},
      {"medium layout, props made on the main thread",
       [&] { return MacMediumWidgetRoomLayout(mediumProps).body(bundleFonts(), teal); }, macMediumRoomSize, {medium}},
      {"medium props of two rows and layout",
       [&] {
         return MacMediumWidgetRoomLayout(MacMediumWidgetRoomView::props(roomtest::falkenstein(), teal))
             .body(bundleFonts(), teal);
       },
       macMediumRoomSize, {builder, builder, medium}},
      {"small room view", [] { return MacSmallWidgetRoomView(roomtest::falkenstein()).body(); }, {316, 200},
       {fit, small}},
      {"medium room view with two rows", [] { return MacMediumWidgetRoomView(roomtest::falkenstein()).body(); },
       {676, 316}, {fit, builder, builder, medium}},
      {"medium room view signed out, no rows", [] { return MacMediumWidgetRoomView(roomtest::signedOut()).body(); },
       macMediumRoomSize, {fit, medium}},
  };

  // Shared by all the cases, so a source has to name the same line in every room that reports it,
  // not just within one.
  std::map<std::string, int> lineOf;
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const Drawing onMain = draw(c.room, c.size);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name << ": nothing on the main thread";

    testing::internal::CaptureStderr();
    Drawing offMain;
    // Joining before the capture is read means the thread has written all its reports and has
    // finished assigning offMain.
    std::thread([&] { offMain = draw(c.room, c.size); }).join();
    const std::vector<Report> reports = reportsIn(testing::internal::GetCapturedStderr());

    std::vector<std::string> sources;
    for (const Report& r : reports) {
      sources.push_back(r.source);
      EXPECT_GT(r.line, 0) << c.name << ": " << r.source;
      // emplace leaves an existing entry alone and returns it with false, so the first report of a
      // source records its line and later ones are compared with it.
      const auto [known, first] = lineOf.emplace(r.source, r.line);
      EXPECT_TRUE(first || known->second == r.line) << c.name << ": " << r.source << " names one line";
    }
    EXPECT_EQ(sources, c.sources) << c.name;

    // Without this, two rooms that collected nothing would pass the comparisons below.
    EXPECT_FALSE(onMain.collected.frames.empty()) << c.name;
    EXPECT_TRUE(offMain.collected.frames == onMain.collected.frames) << c.name;
    EXPECT_TRUE(offMain.collected.foreground == onMain.collected.foreground) << c.name;
    EXPECT_TRUE(offMain.collected.background == onMain.collected.background) << c.name;
    EXPECT_TRUE(offMain.collected.glyphs == onMain.collected.glyphs) << c.name;
    EXPECT_EQ(differingPixels(offMain.bitmap, onMain.bitmap), 0) << c.name;
  }
}

}  // namespace
}  // namespace vesk
