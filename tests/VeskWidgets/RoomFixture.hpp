/*
 * Gives the room tests their inputs and their ways of looking at a result. The presentation
 * builders make widget states, collect turns a view into frames, colours and glyphs by element id,
 * and expectFrame compares one of those frames. The text helpers bypass the collector and walk a
 * layout tree of their own, one for the texts shown and one for the texts measured.
 */
#pragma once

// Lays a room out in a RoomElementCollector on the bundle's fonts and keeps
// what the collector reports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "tests/platform/draw/DrawFixture.hpp"

namespace vesk::roomtest {

struct Collected {
  RoomElementFrames frames;
  RoomElementColors foreground;
  RoomElementColors background;
  RoomElementGlyphs glyphs;

  bool has(const std::string& id) const { return frames.count(id) != 0; }
};

// A collector around `room` that reports into `c`.
inline RoomElementCollector collectorInto(Collected& c, const platform::View& room) {
  // The callbacks hold references to `c` and `room`, so both have to outlive the collector.
  return RoomElementCollector([&c](const RoomElementFrames& f) { c.frames = f; },
                              [&c](const RoomElementColors& fg, const RoomElementColors& bg) {
                                // insert keeps the colour already stored for an id, so the first
                                // report wins if there are several. Frames and glyphs are replaced
                                // as a whole, so there the last report wins.
                                c.foreground.insert(fg.begin(), fg.end());
                                c.background.insert(bg.begin(), bg.end());
                              },
                              [&c](const RoomElementGlyphs& g) { c.glyphs = g; }, [&room] { return room; });
}

// `environment` is the one the room is laid out in (its RoomSettingsKey
// value included).
inline Collected collect(const platform::View& room, platform::Size size,
                         const platform::Environment& environment = {}) {
  Collected c;
  // The collector is a temporary that is gone after this statement; whatever `c` is to hold must
  // have been reported by the time resolve returns.
  collectorInto(c, room).resolve(size, platform::drawtest::bundleFonts(), environment);
  return c;
}

inline void expectFrame(const Collected& c, const std::string& id, platform::Rect expected) {
  // Stops before frames.at can throw for an unknown id. A fatal assertion leaves only this
  // function, so the calling test goes on to its next check.
  ASSERT_TRUE(c.has(id)) << id << " is missing";
  const platform::Rect& actual = c.frames.at(id);
  constexpr double tolerance = 1e-6;
  EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << id << " x";
  EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << id << " y";
  EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << id << " width";
  EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << id << " height";
}

inline WidgetPresentation presentation(bool signedIn, TunnelStateKind status,
                                       std::optional<std::string> city = std::nullopt,
                                       std::optional<std::string> countryCode = std::nullopt) {
  // Goes through resolve instead of filling a presentation by hand, so the tests see the same
  // derived values as a real snapshot would give. The plan is fixed because no caller varies it.
  WidgetSnapshot s;
  s.signedIn = signedIn;
  s.status = status;
  s.plan = WidgetSnapshot::Plan::subscribed;
  s.city = std::move(city);
  s.countryCode = std::move(countryCode);
  return WidgetPresentation::resolve(s);
}

inline WidgetPresentation signedOut() { return presentation(false, TunnelStateKind::disconnected); }
inline WidgetPresentation falkenstein() {
  return presentation(true, TunnelStateKind::connected, "Falkenstein", "DE");
}

}  // namespace vesk::roomtest

namespace vesk::roomtest {

// Every text the tree shows, in view order, as drawn (after upper-casing).
inline void shownTexts(const platform::LayoutTree::Node& node, std::vector<std::string>& out) {
  // A node comes before its children, which gives the view order. Nodes without text are still
  // walked for the texts below them.
  if (node.text) out.push_back(node.shownText);
  for (const auto& child : node.children) shownTexts(child, out);
}

inline std::vector<std::string> shownTexts(const platform::View& room, platform::Size size) {
  const auto tree = platform::LayoutTree::make(room, platform::ProposedSize{size.width, size.height},
                                               platform::drawtest::bundleFonts());
  std::vector<std::string> out;
  // A tree without a root yields an empty list.
  if (tree.root() != nullptr) shownTexts(*tree.root(), out);
  return out;
}

// Every text the room hands to the typesetter while it is laid out, at
// every proposal it is measured at.
inline void laidOutTexts(const platform::LayoutTree::Node& node, std::vector<std::string>& out) {
  // A node keeps one text for each proposal it was measured at, so the same string can appear
  // several times in the result.
  for (const auto& [proposal, text] : node.texts) out.push_back(text->laidOutText());
  for (const auto& child : node.children) laidOutTexts(child, out);
}

inline std::vector<std::string> laidOutTexts(const platform::View& room, platform::Size size) {
  const auto tree = platform::LayoutTree::make(room, platform::ProposedSize{size.width, size.height},
                                               platform::drawtest::bundleFonts());
  std::vector<std::string> out;
  if (tree.root() != nullptr) laidOutTexts(*tree.root(), out);
  return out;
}

}  // namespace vesk::roomtest
