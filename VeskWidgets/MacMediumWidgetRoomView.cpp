/*
 * Turns a widget presentation into the medium room's props and draws them as a card scaled to the
 * widget. The settings come from the environment, so props and layout are built inside the
 * innermost closure, where fonts and environment are handed in. One signed-out test drives both
 * wordmarks, and their flags are always opposite. The favourites flags depend on the rows instead.
 */
#include "VeskWidgets/MacMediumWidgetRoomView.hpp"

#include "VeskWidgets/MacMediumWidgetRoomLayout.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/WidgetActionControl.hpp"
#include "VeskWidgets/WidgetFavoriteRow.hpp"
#include "VeskWidgets/WidgetRoomFit.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {

using platform::FontWeight;
using platform::View;

MacMediumWidgetRoomProps MacMediumWidgetRoomView::props(const WidgetPresentation& p, const RoomSettings& settings) {
  const bool signedOut = roomIsSignedOut(p);
  MacMediumWidgetRoomProps props;
  for (const WidgetFavoriteRow& favorite : WidgetFavoriteRow::rows(p, settings.bundle())) {
    // Checked per row, so a presentation without rows reports nothing.
    platform::reportUnlessOnMainQueue("MacMediumWidgetRoomView", __LINE__);
    MacMediumWidgetRoomProps::WMedRowsRow row;
    row.bolt = favorite.bolt;
    // The current row stands out twice, by weight here and by the accent fill below.
    row.weight = favorite.current ? FontWeight::semibold : FontWeight::regular;
    row.color = favorite.current ? RoomPalette::accentFill(settings.accent) : RoomPalette::fg();
    row.city = favorite.city;
    row.key = VeskStringKey::widget_chip_fastest;
    row.flag = favorite.countryCode;
    row.hasFlag = !favorite.countryCode.empty();
    props.wMedRows.push_back(std::move(row));
  }
  // Read after the loop has filled the list; with no rows the eyebrow, row and group flags go off
  // together.
  const bool hasRows = !props.wMedRows.empty();
  props.insetTop = 0;
  props.wSignedIn = !signedOut;
  props.wArc = roomShowsArc(p);
  props.wStatusKey = roomStatusKey(p.headline);
  props.wSignedOut = signedOut;
  props.showSignedOutWordmark = signedOut;
  props.showSignedOutWordmarkGlyph = signedOut;
  props.showHeaderWordmark = !signedOut;
  props.showHeaderWordmarkGlyph = !signedOut;
  props.showStatusArc = !signedOut;
  props.showStatusArc2 = !signedOut;
  props.showFavEyebrow = hasRows;
  props.showFavRow = hasRows;
  props.showWMedRowsGroup = hasRows;
  return props;
}

View MacMediumWidgetRoomView::body() const {
  // The closures capture this copy by value, so neither depends on the lifetime of this view
  // object.
  const WidgetPresentation presentation = p;
  return WidgetActionControl(p, [presentation] {
           return WidgetRoomFit(macMediumRoomSize, [presentation](const platform::FontLibrary& fonts,
                                                                  const platform::Environment& environment) {
                    // Read once and used for both the props and the layout, which keeps row
                    // colours and arc in the same accent.
                    const RoomSettings settings = environment.value<RoomSettingsKey>();
                    return MacMediumWidgetRoomLayout(MacMediumWidgetRoomView::props(presentation, settings))
                        .body(fonts, settings);
                  }).body();
         })
      .body()
      .frame(roomFillFrame());
}

}  // namespace vesk
