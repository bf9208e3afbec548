#pragma once

// What the small and the medium room share: the design sizes, the card and
// its two state groups, the element kinds both rooms draw (wordmarks,
// status arc and label, sign-in prompt) and the rules both props builders
// follow. Each room's own elements live with its layout.

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "VeskWidgets/RoomText.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/Geometry.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

inline constexpr platform::Size macSmallRoomSize{158, 158};
inline constexpr platform::Size macMediumRoomSize{338, 158};

// Maximum width and height unbounded, centred: the room views fill the
// offered space.
platform::FlexibleFrame roomFillFrame();

// Shared builder rules.
// Signed out exactly when the headline is the signed-out text.
bool roomIsSignedOut(const WidgetPresentation& p);
// The status label's key for a headline: connected and connecting keep
// their state, everything else (signed out included) is "not protected".
VeskStringKey roomStatusKey(VeskStringKey headline);
// The arc shows only signed in, and then as the presentation says.
bool roomShowsArc(const WidgetPresentation& p);

// The card at `designSize`: surface in a continuous rounded rectangle, the
// signed-out then the signed-in group laid over it from the top-leading
// corner, clipped to the card, with a hairline ring just outside its edge.
// The whole room sets the wordmark's foreground (RoomPalette::fg()) for
// everything inside.
platform::View roomCard(platform::Size designSize, const platform::View& signedOutGroup,
                        const platform::View& signedInGroup);

// A state group: nothing when `present` is false; else `stack` inside the
// card's margins (the top one below `insetTop`, the bottom one `bottom`),
// padded edge by edge, then framed to fill with `alignment`.
platform::View roomStateGroup(bool present, const platform::View& stack, double insetTop, double bottom,
                              platform::Alignment alignment);

// Shared element kinds. Each is tagged with `id`; texts and labels come from
// the settings' language, accent fills from the settings' accent.
// The large wordmark of the signed-out card, when `glyph`.
platform::View roomSignedOutWordmarkView(bool glyph, const std::string& id, const RoomSettings& settings);
// The small wordmark of the signed-in header, when `glyph`, in a band that
// fills the width.
platform::View roomHeaderWordmarkView(bool glyph, const std::string& id, const RoomSettings& settings);
// The status arc in the accent fill; nothing unless both flags.
platform::View roomStatusArc(bool signedIn, bool arc, VeskAccent accent, const std::string& id);
// The status label in the semibold "subhead" style and RoomPalette::fg(),
// with the room's multi-line alignment when it sets one.
platform::View roomStatusLabel(const std::optional<std::string>& text, VeskStringKey key,
                               std::optional<platform::TextAlignment> alignment, const std::string& id,
                               const RoomSettings& settings, const platform::FontLibrary& fonts);
// The sign-in prompt: white semibold text in an accent capsule.
platform::View roomSignInPrompt(const std::optional<std::string>& text, const RoomSettings& settings,
                                const std::string& id, const platform::FontLibrary& fonts);

// Style of the signed-out label, the region city and the row texts.
RoomTextStyle roomFootnoteStyle(platform::FontWeight weight = platform::FontWeight::regular);

}  // namespace vesk
