/*
 * Maps a widget presentation to the small room's props and draws the result fitted into the
 * widget. The props need no settings, so accent and language enter only when the layout is built
 * in the fitter's closure. The signed-out test comes first because nearly all flags derive from
 * it.
 */
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"

#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/WidgetActionControl.hpp"
#include "VeskWidgets/WidgetRoomFit.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

using platform::View;

MacSmallWidgetRoomProps MacSmallWidgetRoomView::props(const WidgetPresentation& p) {
  const bool signedOut = roomIsSignedOut(p);
  MacSmallWidgetRoomProps props;
  props.insetTop = 0;
  props.wSignedIn = !signedOut;
  props.wArc = roomShowsArc(p);
  // wStatus is left absent, so the label takes its text from this key.
  props.wStatusKey = roomStatusKey(p.headline);
  // Lowercased for the flag, so "DE" becomes "de"; an absent code gives an empty string and the
  // flag is switched off below.
  props.wRegionFlag = p.countryCode ? platform::text::lowercased(*p.countryCode) : std::string();
  props.wCity = p.city;
  props.wSignedOut = signedOut;
  props.showSignedOutWordmark = signedOut;
  props.showSignedOutWordmarkGlyph = signedOut;
  props.showHeaderWordmark = !signedOut;
  props.showHeaderWordmarkGlyph = !signedOut;
  props.showStatusArc = !signedOut;
  props.showRegionFlag = !signedOut && p.countryCode.has_value();
  props.showRegionCity = !signedOut && p.city.has_value();
  return props;
}

View MacSmallWidgetRoomView::body() const {
  // Captured by value, so the closures do not refer back to this view object.
  const WidgetPresentation presentation = p;
  return WidgetActionControl(p, [presentation] {
           return WidgetRoomFit(macSmallRoomSize, [presentation](const platform::FontLibrary& fonts,
                                                                 const platform::Environment& environment) {
                    return MacSmallWidgetRoomLayout(MacSmallWidgetRoomView::props(presentation))
                        .body(fonts, environment.value<RoomSettingsKey>());
                  }).body();
         })
      .body()
      .frame(roomFillFrame());
}

}  // namespace vesk
