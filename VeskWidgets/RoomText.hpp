#pragma once

// How every text of a room is set. Each text has a fixed line height; the text
// is set in the room font and padded so that a one-line text takes exactly
// that height whatever the face's own default line height is: the difference
// goes to line spacing (when positive) and is split between top and bottom
// padding so that the baseline sits a whole number of points below the top
// of the line box, the glyphs centred in it. Measuring uses the face at the
// style's size, as the drawing does.

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/draw/Font.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

struct RoomLineHeightPadding {
  double lineSpacing = 0;
  double top = 0;
  double bottom = 0;

  friend bool operator==(const RoomLineHeightPadding&, const RoomLineHeightPadding&) = default;
};

// For a line height, and a face's ascender, descender (negative) and
// default line height:
//   extra = lineHeight − defaultLineHeight, lineSpacing = max(extra, 0),
//   top = floor((lineHeight − (round(−descender) + round(ascender))) × 0.5)
//         + round(ascender) − ascender,
//   bottom = extra − top,
// with round taking halves away from zero. The bottom padding may be
// negative: the reported frame shrinks, nothing is clipped.
RoomLineHeightPadding roomLineHeightPadding(double lineHeight, double ascender, double descender,
                                            double defaultLineHeight);
RoomLineHeightPadding roomLineHeightPadding(double lineHeight, const platform::FontMetrics& metrics);

// How one text element of a room is set: weight, size, text style and line
// height.
struct RoomTextStyle {
  platform::FontWeight weight = platform::FontWeight::regular;
  double size = 13;
  // The text style the size is relative to ("footnote", "subhead",
  // "eyebrow"); the room font scales with it (by 1 on the desktop).
  std::string styleName;
  double lineHeight = 18;
};

// The text an element shows: the override when present, else the key's
// text in `language` (the room's language folder). Shown verbatim either way.
std::string roomElementText(const std::optional<std::string>& override, VeskStringKey key,
                            const platform::Bundle& language);

// The room font of a style: the text family's face for the weight at the
// style's size (the named face falls back to the system face of the weight
// when it is missing).
platform::Font roomTextFont(const RoomTextStyle& style);

// `content` (a text view, or a view that shows text) with the room font,
// the line spacing and the top and bottom paddings of the line-height rule
// measured on `fonts`. Modifiers that follow (alignment, tracking, case,
// line limit, colour) inherit down into the text.
platform::View roomSetText(const platform::View& content, const RoomTextStyle& style,
                           const platform::FontLibrary& fonts);

// roomSetText of a verbatim text.
platform::View roomTextView(const std::string& text, const RoomTextStyle& style, const platform::FontLibrary& fonts);

}  // namespace vesk
