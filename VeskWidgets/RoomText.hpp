#pragma once

// How every text of a room is set. The design gives each text a line height
// L; the text is set in the room font and padded so that a one-line text
// takes exactly L points whatever the face's own default line height D:
// the difference goes to line spacing (when positive) and is split between
// top and bottom padding so the glyphs sit where the design's line box puts
// them. Measuring uses the face at the design size, as the drawing does.

#include <optional>
#include <string>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/draw/Font.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

struct RoomLineHeightPadding {
  double lineSpacing = 0;
  double top = 0;
  double bottom = 0;

  friend bool operator==(const RoomLineHeightPadding&, const RoomLineHeightPadding&) = default;
};

// For line height L and a face of ascender A, descender E (negative) and
// default line height D:
//   extra = L − D, lineSpacing = max(extra, 0),
//   top = floor((L − (round(−E) + round(A))) × 0.5) + round(A) − A,
//   bottom = extra − top,
// with round taking halves away from zero.
RoomLineHeightPadding roomLineHeightPadding(double lineHeight, double ascender, double descender,
                                            double defaultLineHeight);
RoomLineHeightPadding roomLineHeightPadding(double lineHeight, const platform::FontMetrics& metrics);

// A text element's style as the room tables give it.
struct RoomTextStyle {
  platform::FontWeight weight = platform::FontWeight::regular;
  double size = 13;
  // The design's text-style name ("footnote", "subhead", "eyebrow"); the
  // room font scales relative to it (by 1 on the desktop).
  std::string styleName;
  double lineHeight = 18;
};

// The text an element shows: the override when present, else the key's
// text in the language the override picks. Shown verbatim either way.
std::string roomElementText(const std::optional<std::string>& override, VeskStringKey key);

// The room font of a style: the text family's face for the weight at the
// design size (the named face falls back to the system face of the weight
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
