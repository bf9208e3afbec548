/*
 * Finds line breaks by asking the typesetter, round after round, how much of the remaining text
 * fits the width, then joins the trimmed pieces with line feeds. The view is built from that
 * result, measured in the font that measuringFont gives. When no usable set of breaks is found,
 * brokenText hands its input back unchanged, and body learns whether a break took place just by
 * comparing the two strings.
 */
#include "VeskWidgets/WidgetRoomWrappedText.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/ICUText.hpp"
#include "platform/draw/TextLayout.hpp"

namespace vesk {

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The platform's whitespace set: the space separators and the tab.
bool isSpaceOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Steps by code point, so a surrogate pair is tested whole. A line of nothing but spaces and tabs
// gives an empty string.
icu::UnicodeString trimmedSpacesAndTabs(const icu::UnicodeString& line) {
  int32_t start = 0, end = line.length();
  while (start < end && isSpaceOrTab(line.char32At(start))) start = line.moveIndex32(start, 1);
  while (end > start) {
    const int32_t last = line.moveIndex32(end, -1);
    if (!isSpaceOrTab(line.char32At(last))) break;
    end = last;
  }
  return icu::UnicodeString(line, start, end - start);
}

}  // namespace

WidgetRoomWrappedText::WidgetRoomWrappedText(std::string text, double width, double size,
                                             platform::FontWeight weight, bool mono,
                                             std::optional<std::string_view> textStyleName)
    : text(std::move(text)),
      width(width),
      weight(weight),
      mono(mono),
      size(size),
      textStyle(RoomFont::textStyle(textStyleName)) {}

platform::Font WidgetRoomWrappedText::measuringFont() const {
  // The fallback is the plain system face of the weight, in both families.
  platform::Font font = platform::Font::system(size, RoomFont::appKitWeight(weight));
  font.postScriptName = RoomFont::postScriptName(mono, weight);
  return font;
}

std::string WidgetRoomWrappedText::brokenText(const std::string& text, double width, const platform::Font& font,
                                              const platform::FontLibrary& fonts) {
  // Written as a negation so that a NaN width also returns here.
  if (!(width > 0) || text.empty() || text.find('\n') != std::string::npos) return text;
  // Positions count UTF-16 units, as the typesetter answers in them.
  const std::optional<icu::UnicodeString> unicode = platform::icuString(text);
  if (!unicode) return text;
  const icu::UnicodeString& whole = *unicode;
  std::vector<icu::UnicodeString> lines;
  int32_t position = 0;
  while (position < whole.length()) {
    const icu::UnicodeString rest(whole, position);
    const std::size_t suggested = platform::suggestLineBreak(fonts, utf8(rest), font, width);
    // A count of zero would leave the position where it is and the loop would never end.
    if (suggested == 0) return text;
    const auto count = static_cast<int32_t>(std::min<std::size_t>(suggested, static_cast<std::size_t>(rest.length())));
    const icu::UnicodeString piece(rest, 0, count);
    if (position + count < whole.length()) {
      // A piece that ends inside a word means the word alone is too wide.
      if (piece.isEmpty() || !u_isUWhiteSpace(piece.char32At(piece.moveIndex32(piece.length(), -1)))) return text;
    }
    lines.push_back(trimmedSpacesAndTabs(piece));
    // Advances by the untrimmed count: if 10 units of "Hello big world" are suggested, the line
    // becomes "Hello big" and the next starts at 10, on "world".
    position += count;
  }
  if (lines.size() < 2) return text;
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += utf8(lines[i]);
  }
  return joined;
}

platform::View WidgetRoomWrappedText::body(const platform::FontLibrary& fonts) const {
  const std::string shown = brokenText(text, width, measuringFont(), fonts);
  platform::View view = platform::View::text(shown);
  // Horizontally fixed, the view takes the width of its longest line; an unbroken text stays free
  // to wrap.
  if (shown != text) view = view.fixedSize(true, false);
  return view.accessibilityLabel(text);
}

}  // namespace vesk
