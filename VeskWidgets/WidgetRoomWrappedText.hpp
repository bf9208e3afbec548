#pragma once

// A text broken into lines ahead of layout, so its lines do not depend on the
// width the layout later offers: measured in the room font at a fixed line
// width, broken after white space, and shown with those breaks. A text the typesetter would break inside a word, a text
// of one line and a text with breaks of its own are left to the platform's
// wrapping.

#include <optional>
#include <string>
#include <string_view>

#include "VeskWidgets/RoomFont.hpp"
#include "platform/draw/Font.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/View.hpp"

namespace vesk {

class WidgetRoomWrappedText {
 public:
  // `size` scales relative to the named text style, or to the body style when
  // none is given; on the desktop both keep `size`.
  WidgetRoomWrappedText(std::string text, double width, double size, platform::FontWeight weight, bool mono,
                        std::optional<std::string_view> textStyleName = std::nullopt);

  std::string text;
  // The fixed line width in points the text is broken at.
  double width;
  platform::FontWeight weight;
  bool mono;
  double size;
  std::optional<RoomFont::TextStyle> textStyle;

  // The face RoomFont names at `size`, or the system face of the same weight
  // when that face is not installed.
  platform::Font measuringFont() const;

  // `text` with a line feed at every break the typesetter suggests, each
  // line trimmed of spaces and tabs; `text` unchanged when the width is not
  // positive, the text is empty, already holds a line feed, fits on one
  // line, would break inside a word, or is too long for ICU.
  static std::string brokenText(const std::string& text, double width, const platform::Font& font,
                                const platform::FontLibrary& fonts);

  // The broken text, verbatim, at its ideal width when it was broken (so the
  // platform does not wrap it again), labelled with the unbroken text. It
  // sets no font: the caller gives the room font of the same face and size.
  platform::View body(const platform::FontLibrary& fonts) const;
};

}  // namespace vesk
