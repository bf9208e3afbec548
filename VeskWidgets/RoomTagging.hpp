#pragma once

// Room element tagging. Every element of a room carries a dotted element
// name ("macSmall.status.label"): as its accessibility identifier, and as
// report values (frame, foreground and background colour, the one glyph
// drawn inside it) that RoomElementCollector hands to its owner after
// layout. The element names are what layout tests and the widget host's
// element dump read.
//
// The glyph view publishes the glyph it shows with publishRoomGlyph; the
// nearest tagged element around it claims it, and the collector hands the
// claimed glyphs to its owner as Glyph values.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskWidgets/Glyph.hpp"
#include "platform/draw/ElementReport.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/LayoutTree.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

using RoomElementFrames = std::map<std::string, platform::Rect>;
using RoomElementColors = std::map<std::string, platform::Color>;
using RoomElementGlyphs = std::map<std::string, Glyph>;

// The glyph trace as it leaves a tree: glyphs published outside every
// tagged element (`pending`, in view order) and the glyph each tagged
// element claimed.
struct RoomElementGlyphTrace {
  std::vector<Glyph> pending;
  RoomElementGlyphs claimed;

  friend bool operator==(const RoomElementGlyphTrace&, const RoomElementGlyphTrace&) = default;
};

// Publishes `glyph` as drawn by `view`, for the nearest tagged element
// around it to claim.
platform::View publishRoomGlyph(const platform::View& view, const Glyph& glyph);

// Tags `view` with the element name: accessibility identifier, frame and
// glyph claim (a claimed glyph is the only one published inside; glyphs
// inside never reach the element's ancestors). Without a name the view is
// returned unchanged.
platform::View roomEl(const platform::View& view, const std::optional<std::string>& name);

// roomEl(view, name), then the foreground and background colours that are
// given (an absent one leaves an entry of the same name set inside).
platform::View roomEl(const platform::View& view, const std::optional<std::string>& name,
                      const std::optional<platform::Color>& color, const std::optional<platform::Color>& bg);

// Marks an element that only the app has: the accessibility identifier
// "APPONLY:<name>:<differenceKey>", no report values. A difference key
// that does not begin with "dif_ios_app_only_" is a programming error and
// stops the process.
platform::View appOnly(const platform::View& view, const std::string& name, const std::string& differenceKey);

// The trace of a laid-out tree.
RoomElementGlyphTrace roomElementGlyphTrace(const platform::ElementReport& report);

// A container around a room that reports its tagged elements. Its body
// fills the offered size and places the room at its top-leading corner;
// frames are in the collector's coordinates.
class RoomElementCollector {
 public:
  using OnResolve = std::function<void(const RoomElementFrames&)>;
  // Foreground colours first, background second; called once for each
  // kind that has entries, with the other dictionary empty.
  using OnResolveColors = std::function<void(const RoomElementColors&, const RoomElementColors&)>;
  using OnResolveGlyphs = std::function<void(const RoomElementGlyphs&)>;

  RoomElementCollector(OnResolve onResolve, OnResolveColors onResolveColors, OnResolveGlyphs onResolveGlyphs,
                       const std::function<platform::View()>& content);

  platform::View body() const;

  // Lays the body out at `size` and reports: frames when any element is
  // tagged, colours when any were given, glyphs when any were claimed.
  platform::LayoutTree resolve(platform::Size size, const platform::FontLibrary& fonts,
                               const platform::Environment& environment = {}) const;
  // Reports from a tree already laid out with body() at its root.
  void resolve(const platform::LayoutTree& tree) const;

 private:
  platform::View content_;
  OnResolve onResolve_;
  OnResolveColors onResolveColors_;
  OnResolveGlyphs onResolveGlyphs_;
};

}  // namespace vesk
