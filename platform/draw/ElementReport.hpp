#pragma once

// What a laid-out tree reports about its elements without drawing: every
// view with an accessibility identifier and its frame, and the report
// values of ElementMark and GlyphMark. Frames are as drawn, in the root's
// coordinates (scale effects included).
//
// The named values merge in view order with the later one winning: a
// sibling after another of the same name replaces it, and a mark on a view
// replaces the same name set inside it. A claiming mark takes the glyph
// published inside it when there is exactly one that no deeper claiming
// mark took; glyphs published inside a claiming mark never reach outside
// it, claimed or not.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/LayoutTree.hpp"

namespace vesk::platform {

struct AccessibilityElement {
  std::string identifier;
  std::optional<std::string> label;
  // The element or one of its ancestors is hidden from accessibility, by a
  // modifier around its identifier or inside it on the same view.
  bool hidden = false;
  Rect frame;
  // The image trait is set on the element, by modifiers around or inside it.
  bool isImage = false;
};

struct ElementReport {
  // In view order (outer before inner, earlier sibling before later).
  std::vector<AccessibilityElement> accessibility;
  std::map<std::string, Rect> frames;
  std::map<std::string, Color> foreground;
  std::map<std::string, Color> background;
  std::map<std::string, GlyphMark> glyphs;
  // Glyphs published outside every claiming mark, in view order.
  std::vector<GlyphMark> unclaimedGlyphs;

  static ElementReport collect(const LayoutTree& tree);
};

}  // namespace vesk::platform
