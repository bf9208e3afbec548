/*
 * Holds the rules and building blocks that keep the two rooms alike. The props builders ask the
 * headline rules here, then the layouts make elements, wrap them in state groups and hand both
 * groups to the card. The functions keep no state; settings and fonts are passed in, and an
 * element that is switched off becomes an empty view or an empty tagged stack.
 */
#include "VeskWidgets/RoomConventions.hpp"

#include <vector>

#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomPort.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "VeskWidgets/VeskWordmark.hpp"
#include "VeskWidgets/WidgetRoomArc.hpp"

namespace vesk {

using platform::Alignment;
using platform::Color;
using platform::Edge;
using platform::FlexibleFrame;
using platform::FontWeight;
using platform::HorizontalAlignment;
using platform::infinity;
using platform::Shape;
using platform::VerticalAlignment;
using platform::View;

namespace {

// Background, clip and ring all use this one shape, so their edges coincide.
Shape cardShape() { return Shape::roundedRectangle(16, platform::RoundedCornerStyle::continuous); }

FlexibleFrame fill(Alignment alignment) {
  FlexibleFrame f;
  f.maxWidth = infinity;
  f.maxHeight = infinity;
  f.alignment = alignment;
  return f;
}

// Both callers keep the same proportion, 107.33 by 12 and 80.5 by 9, each about 8.94 to 1; change
// width and height together.
View wordmark(double height, double width, const RoomSettings& settings) {
  return VeskWordmark{height}.body(settings.bundle()).frame(width, height);
}

}  // namespace

platform::FlexibleFrame roomFillFrame() { return fill(Alignment::center()); }

bool roomIsSignedOut(const WidgetPresentation& p) { return p.headline == VeskStringKey::widget_status_signed_out; }

// Translates the presentation's headline keys into the label's own set of keys. A further headline
// state shows as not protected until it gets a case here.
VeskStringKey roomStatusKey(VeskStringKey headline) {
  switch (headline) {
    case VeskStringKey::dt_home_status_connected: return VeskStringKey::connect_status_connected;
    case VeskStringKey::dt_home_status_connecting: return VeskStringKey::connect_status_connecting;
    default: return VeskStringKey::connect_status_not_protected_yet;
  }
}

// Signed out overrules the presentation, even when its showsArc is true.
bool roomShowsArc(const WidgetPresentation& p) { return !roomIsSignedOut(p) && p.showsArc; }

View roomCard(platform::Size designSize, const View& signedOutGroup, const View& signedInGroup) {
  // The empty stack only provides the area: it fills, then is fixed to the design size. The groups
  // are overlays, so their content cannot change the card's size.
  const View card = View::vstack(HorizontalAlignment::leading, 0, {})
                        .frame(fill(Alignment::topLeading()))
                        .frame(designSize.width, designSize.height)
                        .background(cardShape(), RoomPalette::surface())
                        .overlay(signedOutGroup, Alignment::topLeading())
                        .overlay(signedInGroup, Alignment::topLeading())
                        .clipShape(cardShape());
  // Added after the clipping, which would otherwise cut off a ring that lies outside the card's
  // edge.
  RoomShadowLayer ring;
  ring.color = RoomPalette::hairline();
  ring.opacity = 1;
  ring.spread = 0.5;
  ring.inset = false;
  return roomShadows(card, std::vector<RoomShadowLayer>{ring}, cardShape()).foregroundColor(RoomPalette::fg());
}

View roomStateGroup(bool present, const View& stack, double insetTop, double bottom, Alignment alignment) {
  if (!present) return View();
  // Padding comes before the filling frame, so the alignment acts inside the margins. An insetTop
  // of 6 gives 20 points at the top; the sides stay at 14, leaving 130 of the small room's 158
  // points.
  return stack.padding(Edge::top, insetTop + 14)
      .padding(Edge::trailing, 14)
      .padding(Edge::bottom, bottom)
      .padding(Edge::leading, 14)
      .frame(fill(alignment));
}

View roomSignedOutWordmarkView(bool glyph, const std::string& id, const RoomSettings& settings) {
  const View stack = View::hstack(VerticalAlignment::top, 0, {View::when(glyph, wordmark(12, 107.33, settings))});
  return roomEl(stack, id, RoomPalette::fg(), std::nullopt);
}

View roomHeaderWordmarkView(bool glyph, const std::string& id, const RoomSettings& settings) {
  FlexibleFrame fillWidth;
  fillWidth.maxWidth = infinity;
  fillWidth.alignment = Alignment::leading();
  // The height is fixed before the width is opened up, which centres the 9-point mark in a
  // 20-point band at the leading edge.
  const View stack = View::hstack(VerticalAlignment::center, 0, {View::when(glyph, wordmark(9, 80.5, settings))})
                         .frame(std::nullopt, 20, Alignment::leading())
                         .frame(fillWidth);
  return roomEl(stack, id, RoomPalette::fg(), std::nullopt);
}

View roomStatusArc(bool signedIn, bool arc, VeskAccent accent, const std::string& id) {
  if (!signedIn || !arc) return View();
  // The rectangle's 593 by 153 and the frame's 62 by 16 have nearly the same ratio, about 3.88, so
  // neither should change alone.
  const View view = WidgetRoomArc{platform::Rect(215, 311, 593, 153), RoomPalette::accentFill(accent)}.body().frame(62, 16);
  return roomEl(view, id, RoomPalette::fg(), std::nullopt);
}

View roomStatusLabel(const std::optional<std::string>& text, VeskStringKey key,
                     std::optional<platform::TextAlignment> alignment, const std::string& id,
                     const RoomSettings& settings, const platform::FontLibrary& fonts) {
  View label = roomTextView(roomElementText(text, key, settings.bundle()),
                            {FontWeight::semibold, 15, "subhead", 20}, fonts);
  // Without an alignment the modifier is left out, and the label keeps whatever applies around it.
  if (alignment) label = label.multilineTextAlignment(*alignment);
  return roomEl(label.foregroundColor(RoomPalette::fg()), id, RoomPalette::fg(), std::nullopt);
}

// The order of modifiers makes the capsule: minimum height, then padding, then background, so the
// fill covers the padding too. The text area is at least 18 points high, and with 6 above and
// below the capsule is at least 30.
View roomSignInPrompt(const std::optional<std::string>& text, const RoomSettings& settings, const std::string& id,
                      const platform::FontLibrary& fonts) {
  FlexibleFrame minHeight;
  minHeight.minHeight = 18;
  const View prompt =
      roomTextView(roomElementText(text, VeskStringKey::widget_cta_sign_in, settings.bundle()),
                   roomFootnoteStyle(FontWeight::semibold), fonts)
          .multilineTextAlignment(platform::TextAlignment::center)
          .foregroundColor(Color::white())
          .frame(minHeight)
          .padding(platform::EdgeInsets{6, 16, 6, 16})
          .background(Shape::capsule(platform::RoundedCornerStyle::continuous),
                      RoomPalette::accentFill(settings.accent));
  return roomEl(prompt, id, Color::white(), std::nullopt);
}

// Also feeds the wrapping of the small room's signed-out label, so a new size here moves its line
// breaks.
RoomTextStyle roomFootnoteStyle(FontWeight weight) { return {weight, 13, "footnote", 18}; }

}  // namespace vesk
