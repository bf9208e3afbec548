/*
 * Sets room text by measuring its font and correcting the line box around it. roomTextView wraps a
 * string for roomSetText, which measures the same font it sets on the content and applies the
 * spacing and paddings that roomLineHeightPadding works out.
 */
#include "VeskWidgets/RoomText.hpp"

#include <algorithm>
#include <cmath>

#include "VeskWidgets/RoomFont.hpp"

namespace vesk {

using platform::View;

RoomLineHeightPadding roomLineHeightPadding(double lineHeight, double ascender, double descender,
                                            double defaultLineHeight) {
  // Halves round away from zero (std::round), so a 0.5-point ascender rounds up.
  const double roundedAscender = std::round(ascender);
  const double roundedDescent = std::round(-descender);
  const double extra = lineHeight - defaultLineHeight;
  // With a line height of 18, ascender 12.4, descender -3.3 and default height 15.7, top is
  // floor(1.5) + 12 - 12.4 = 0.6 and bottom is 2.3 - 0.6 = 1.7. The baseline then sits at 0.6 +
  // 12.4 = 13.
  const double top = std::floor((lineHeight - (roundedDescent + roundedAscender)) * 0.5) + roundedAscender - ascender;
  return {std::max(extra, 0.0), top, extra - top};
}

RoomLineHeightPadding roomLineHeightPadding(double lineHeight, const platform::FontMetrics& metrics) {
  return roomLineHeightPadding(lineHeight, metrics.ascender, metrics.descender, metrics.lineHeight);
}

std::string roomElementText(const std::optional<std::string>& override, VeskStringKey key,
                            const platform::Bundle& language) {
  // An override that is present but empty still wins and shows no text.
  if (override) return *override;
  return localized(key, language);
}

platform::Font roomTextFont(const RoomTextStyle& style) {
  return RoomFont::font(false, style.weight, style.size, style.styleName);
}

View roomSetText(const View& content, const RoomTextStyle& style, const platform::FontLibrary& fonts) {
  const platform::Font font = roomTextFont(style);
  const RoomLineHeightPadding pad = roomLineHeightPadding(style.lineHeight, fonts.metrics(font));
  return content.font(font)
      .lineSpacing(pad.lineSpacing)
      .padding(platform::Edge::top, pad.top)
      .padding(platform::Edge::bottom, pad.bottom);
}

View roomTextView(const std::string& text, const RoomTextStyle& style, const platform::FontLibrary& fonts) {
  return roomSetText(View::text(text), style, fonts);
}

}  // namespace vesk
