/*
 * Builds the small card from two alternative groups, signed out and signed in, laid over one
 * shared card. Both are composed on each build, and a group whose flag is off collapses to an
 * empty view. Elements are gated twice, by the group's show flag and by wSignedOut or wSignedIn on
 * the children, so the props must set these consistently. Wrapping and text setting use the same
 * font library that is passed in.
 */
#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"

#include <vector>

#include "VeskWidgets/CircleFlag.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomPort.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "VeskWidgets/WidgetRoomWrappedText.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {

using platform::Alignment;
using platform::FlexibleFrame;
using platform::FontLibrary;
using platform::FontWeight;
using platform::HorizontalAlignment;
using platform::infinity;
using platform::Shape;
using platform::VerticalAlignment;
using platform::View;

namespace {

using Props = MacSmallWidgetRoomProps;

// With the glyph flag off only the mark goes; the tagged element itself stays in the tree.
struct MacSmallWidget_MacSmallSignedOutWordmarkView {
  Props props;
  RoomSettings settings;
  View body() const {
    return roomSignedOutWordmarkView(props.showSignedOutWordmarkGlyph, "macSmall.signedOut.wordmark", settings);
  }
};

// Its band keeps a height of 20 points even without the glyph, so the status block below does not
// move.
struct MacSmallWidget_MacSmallHeaderWordmarkView {
  Props props;
  RoomSettings settings;
  View body() const {
    return roomHeaderWordmarkView(props.showHeaderWordmarkGlyph, "macSmall.header.wordmark", settings);
  }
};

// Flag and city have separate flags, so either can stand alone in the row.
struct MacSmallWidget_MacSmallRegionRowView {
  Props props;
  RoomSettings settings;

  View body(const FontLibrary& fonts) const {
    // An inset ring stays within the 14-point circle, so the flag's outline does not enlarge it or
    // its place in the row.
    RoomShadowLayer ring;
    ring.color = RoomPalette::hairline();
    ring.opacity = 1;
    ring.spread = 1;
    ring.inset = true;
    const View flag =
        View::when(props.showRegionFlag,
                   roomEl(roomShadows(CircleFlag(props.wRegionFlag, 14).body(settings.accent).frame(14, 14),
                                      std::vector<RoomShadowLayer>{ring}, Shape::circle()),
                          "macSmall.region.flag"));
    // The argument is built before the flag is tested, so an absent city still resolves to its
    // default text here and is then dropped.
    const View city = View::when(
        props.showRegionCity,
        roomEl(roomTextView(roomElementText(props.wCity, VeskStringKey::widget_favorites_preview_city1,
                                            settings.bundle()),
                            roomFootnoteStyle(), fonts)
                   .foregroundColor(RoomPalette::fg2()),
               "macSmall.region.city", RoomPalette::fg2(), std::nullopt));
    // Only the width is unbounded: the row reaches across the card with its content at the leading
    // edge, while its height stays that of the content.
    FlexibleFrame fillWidth;
    fillWidth.maxWidth = infinity;
    fillWidth.alignment = Alignment::leading();
    return roomEl(View::hstack(VerticalAlignment::center, 6, {flag, city}).frame(fillWidth), "macSmall.region.row");
  }
};

// Breaks the text into lines first, then applies the style. The wrap width of 130 is the card's
// inner width, 158 less two margins of 14, so it has to follow any change of the margins or the
// room size. Size and style name passed to the wrapping come from the same style as the setting,
// which keeps the measured breaks valid.
View signedOutLabel(const Props& props, const RoomSettings& settings, const FontLibrary& fonts) {
  const RoomTextStyle style = roomFootnoteStyle();
  const std::string text =
      roomElementText(props.wSignedOutText, VeskStringKey::widget_status_signed_out, settings.bundle());
  const View wrapped =
      WidgetRoomWrappedText(text, 130, style.size, FontWeight::regular, false, style.styleName).body(fonts);
  return roomEl(roomSetText(wrapped, style, fonts)
                    .multilineTextAlignment(platform::TextAlignment::center)
                    .foregroundColor(RoomPalette::fg2()),
                "macSmall.signedOut.label", RoomPalette::fg2(), std::nullopt);
}

}  // namespace

View MacSmallWidgetRoomLayout::body(const FontLibrary& fonts, const RoomSettings& settings) const {
  platform::reportUnlessOnMainQueue("MacSmallWidgetRoom.generated", __LINE__);
  // The group hangs on showSignedOutWordmark, not just its wordmark: with that flag off, the label
  // and prompt vanish too.
  const View signedOut = roomStateGroup(
      props.showSignedOutWordmark,
      View::vstack(HorizontalAlignment::center, 10,
                   {View::when(props.wSignedOut, MacSmallWidget_MacSmallSignedOutWordmarkView{props, settings}.body()),
                    // Set only when shown: its lines are broken by measuring.
                    props.wSignedOut ? signedOutLabel(props, settings, fonts) : View(),
                    View::when(props.wSignedOut,
                               roomSignInPrompt(props.wSignIn, settings, "macSmall.signedOut.cta", fonts))}),
      props.insetTop, 14, Alignment::center());

  // Stays an empty view when showStatusArc is off, which drops the label along with the arc.
  View status;
  if (props.showStatusArc) {
    // Filling both directions makes this block take the height left between header and region row,
    // and so pushes the row to the bottom. With no top inset, 158 less two margins of 14 and the
    // 20-point header leaves 110 points for block and row. Leading alignment centres the content
    // vertically.
    FlexibleFrame fill;
    fill.maxWidth = infinity;
    fill.maxHeight = infinity;
    fill.alignment = Alignment::leading();
    status = View::vstack(HorizontalAlignment::leading, 4,
                          {roomStatusArc(props.wSignedIn, props.wArc, settings.accent, "macSmall.status.arc"),
                           View::when(props.wSignedIn, roomStatusLabel(props.wStatus, props.wStatusKey, std::nullopt,
                                                                       "macSmall.status.label", settings, fonts))})
                 .frame(fill);
  }
  // Spacing is 0 because the filling status block supplies the distance between header and region
  // row.
  const View signedIn = roomStateGroup(
      props.showHeaderWordmark,
      View::vstack(HorizontalAlignment::leading, 0,
                   {View::when(props.wSignedIn, MacSmallWidget_MacSmallHeaderWordmarkView{props, settings}.body()), status,
                    View::when(props.wSignedIn, MacSmallWidget_MacSmallRegionRowView{props, settings}.body(fonts))}),
      props.insetTop, 14, Alignment::topLeading());

  // The signed-in group lies on top, so props that switch on both groups would draw them over each
  // other.
  return roomCard(macSmallRoomSize, signedOut, signedIn);
}

}  // namespace vesk
