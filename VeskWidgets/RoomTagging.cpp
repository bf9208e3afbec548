/*
 * Tags views with names and glyphs and, after layout, turns the element report into maps keyed by
 * name. publishRoomGlyph puts a Glyph into a type-erased mark, and glyphIn takes it out again for
 * both the trace and the collector, so the stored type must match exactly. Both resolve overloads
 * end in the same reporting code, which hands over frames first, then colours, then glyphs.
 */
#include "VeskWidgets/RoomTagging.hpp"

#include <any>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vesk {

using platform::View;

namespace {

// Marks published by anything but publishRoomGlyph carry no glyph and are skipped.
const Glyph* glyphIn(const platform::GlyphMark& mark) { return std::any_cast<Glyph>(&mark.value); }

RoomElementGlyphs claimedGlyphs(const platform::ElementReport& report) {
  RoomElementGlyphs glyphs;
  for (const auto& [name, mark] : report.glyphs) {
    // The pointer refers into the report's mark, so the glyph is copied into the map.
    if (const Glyph* glyph = glyphIn(mark)) glyphs.emplace(name, *glyph);
  }
  return glyphs;
}

}  // namespace

View publishRoomGlyph(const View& view, const Glyph& glyph) { return view.publishGlyph({"glyph", glyph}); }

View roomEl(const View& view, const std::optional<std::string>& name) {
  if (!name) return view;
  return view.accessibilityIdentifier(*name).mark({*name, true, true, std::nullopt, std::nullopt});
}

View roomEl(const View& view, const std::optional<std::string>& name, const std::optional<platform::Color>& color,
            const std::optional<platform::Color>& bg) {
  if (!name) return view;
  View tagged = roomEl(view, name);
  if (!color && !bg) return tagged;
  // This second mark adds only colours; its flags are false because the first mark already asks
  // for the frame and the glyph.
  return tagged.mark({*name, false, false, color, bg});
}

View appOnly(const View& view, const std::string& name, const std::string& differenceKey) {
  static const std::string prefix = "dif_ios_app_only_";
  // A key shorter than the prefix, even an empty one, compares unequal and stops the process,
  // while the bare prefix passes.
  if (differenceKey.compare(0, prefix.size(), prefix) != 0) {
    std::fprintf(stderr, "appOnly: difference key \"%s\" does not begin with %s\n", differenceKey.c_str(),
                 prefix.c_str());
    std::abort();
  }
  return view.accessibilityIdentifier("APPONLY:" + name + ":" + differenceKey);
}

RoomElementGlyphTrace roomElementGlyphTrace(const platform::ElementReport& report) {
  RoomElementGlyphTrace trace;
  for (const platform::GlyphMark& mark : report.unclaimedGlyphs) {
    if (const Glyph* glyph = glyphIn(mark)) trace.pending.push_back(*glyph);
  }
  trace.claimed = claimedGlyphs(report);
  return trace;
}

// The content function runs once, here, so later changes to what it captures do not show. An empty
// function gives an empty view, since calling it would throw.
RoomElementCollector::RoomElementCollector(OnResolve onResolve, OnResolveColors onResolveColors,
                                           OnResolveGlyphs onResolveGlyphs,
                                           const std::function<platform::View()>& content)
    : content_(content ? content() : View()),
      onResolve_(std::move(onResolve)),
      onResolveColors_(std::move(onResolveColors)),
      onResolveGlyphs_(std::move(onResolveGlyphs)) {}

View RoomElementCollector::body() const {
  // The lambda holds its own copy of the content, so the returned view does not depend on the
  // collector staying alive.
  return View::geometryReader([content = content_](platform::Size) { return content; });
}

platform::LayoutTree RoomElementCollector::resolve(platform::Size size, const platform::FontLibrary& fonts,
                                                   const platform::Environment& environment) const {
  platform::LayoutTree tree = platform::LayoutTree::make(body(), {size.width, size.height}, fonts, environment);
  resolve(tree);
  return tree;
}

void RoomElementCollector::resolve(const platform::LayoutTree& tree) const {
  const platform::ElementReport report = platform::ElementReport::collect(tree);
  // Frames are made relative to the root: with the root at (10, 20), an element at (14, 26) is
  // reported at (4, 6).
  const platform::Point origin = tree.root() ? tree.root()->frame.origin : platform::Point{};
  if (!report.frames.empty() && onResolve_) {
    RoomElementFrames frames;
    for (const auto& [name, rect] : report.frames) {
      frames.emplace(name, platform::Rect(rect.origin.x - origin.x, rect.origin.y - origin.y, rect.size.width,
                                          rect.size.height));
    }
    onResolve_(frames);
  }
  if (onResolveColors_) {
    // When both kinds have entries the owner gets two calls, so it must not take an empty map to
    // mean that those colours are gone.
    if (!report.foreground.empty()) onResolveColors_(report.foreground, {});
    if (!report.background.empty()) onResolveColors_({}, report.background);
  }
  if (onResolveGlyphs_) {
    const RoomElementGlyphs glyphs = claimedGlyphs(report);
    if (!glyphs.empty()) onResolveGlyphs_(glyphs);
  }
}

}  // namespace vesk
