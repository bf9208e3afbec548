#include "VeskWidgets/MacSmallWidgetRoomView.hpp"

#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/WidgetActionControl.hpp"
#include "VeskWidgets/WidgetRoomFit.hpp"
#include "platform/core/ICUText.hpp"

#include <optional>

#include <unicode/unistr.h>

namespace vesk {

using platform::View;

namespace {

// Locale-independent, as the region code is no text of any language. A text
// ICU cannot take stays as it is.
std::string lowercased(const std::string& text) {
  std::optional<icu::UnicodeString> unicode = platform::icuString(text);
  if (!unicode) return text;
  return platform::icuUTF8(platform::icuRootCased(*unicode, platform::ICUCase::lower)).value_or(text);
}

}  // namespace

MacSmallWidgetRoomProps MacSmallWidgetRoomView::props(const WidgetPresentation& p) {
  const bool signedOut = roomIsSignedOut(p);
  MacSmallWidgetRoomProps props;
  props.insetTop = 0;
  props.wSignedIn = !signedOut;
  props.wArc = roomShowsArc(p);
  props.wStatusKey = roomStatusKey(p.headline);
  props.wRegionFlag = p.countryCode ? lowercased(*p.countryCode) : std::string();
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
