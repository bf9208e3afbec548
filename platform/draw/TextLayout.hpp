#pragma once

// A text set for drawing: Pango breaks the lines, and every line is placed
// by the font's metrics (FontLibrary): D high, baseline A below its top,
// lineSpacing between lines only. Measuring and drawing use the same
// Pango layout, so a text is drawn exactly in the frame it measured.
//
// The text is one paragraph: every newline (LF, CR, CR LF, VT, FF, NEL and
// the line and paragraph separators) breaks the line inside it, so a line
// limit counts every line. The work is bounded by what the text can show:
// at most `maxLaidOutGraphemes` grapheme clusters of it are ever laid out,
// a limited number of lines at a width lays out only what those lines can
// hold (every visible cluster is at least a tenth of an em wide), and a
// wrapping text without a limit shows at most `maxLaidOutLines` lines.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/Color.hpp"
#include "platform/draw/Font.hpp"
#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/Geometry.hpp"

typedef struct _cairo cairo_t;

namespace vesk::platform {

enum class TextAlignment { leading, center, trailing };
enum class TruncationMode { head, middle, tail };

struct TextStyle {
  Font font;
  double lineSpacing = 0;
  double tracking = 0;
  TextAlignment alignment = TextAlignment::leading;
  // At most this many lines; text that does not fit is cut with "…".
  std::optional<int> lineLimit;
  TruncationMode truncationMode = TruncationMode::tail;
  // With one line, the font shrinks down to this factor of its size before
  // the line is cut.
  double minimumScaleFactor = 1;
};

inline constexpr std::size_t maxLaidOutGraphemes = 1024;
inline constexpr int maxLaidOutLines = 64;

class TextSetter;

// A text's layout at one proposal.
class TextLayout {
 public:
  // Sets `text` verbatim (never as markup; invalid UTF-8 is replaced) on a
  // layout of its own. An absent proposed width sets every line on its own
  // (the ideal size); a width wraps at word boundaries, breaking inside a
  // word only when it alone is too wide. A proposed height shows only the
  // lines that fit (at least one), cut by the truncation mode.
  TextLayout(const FontLibrary& fonts, const std::string& text, const TextStyle& style, ProposedSize proposal);

  // Width of the widest line; height of the lines and the spacing between.
  Size size() const { return size_; }
  int lineCount() const;
  // The factor the font was shrunk by (1 when it was not).
  double fontScale() const { return fontScale_; }
  const FontMetrics& metrics() const { return metrics_; }
  // What was handed to Pango: the text as one paragraph, cut to what this
  // proposal can show (a text cut after its last shown line ends in "…").
  const std::string& laidOutText() const;

  // Draws the lines into `frame` (its width aligns the lines), on a context
  // whose current transform maps points.
  void draw(cairo_t* cr, const Rect& frame, RGBA color) const;

  struct Setting;
  struct LaidOut;

 private:
  friend class TextSetter;
  TextLayout() = default;

  std::shared_ptr<Setting> setting_;
  std::shared_ptr<const LaidOut> laidOut_;
  FontMetrics metrics_;
  double fontScale_ = 1;
  Size size_;
};

// One text set once and measured at any number of proposals from one Pango
// layout: a proposal the text fits alike reuses the lines already broken,
// and each TextLayout it returns draws from the same layout.
class TextSetter {
 public:
  TextSetter(const FontLibrary& fonts, const std::string& text, const TextStyle& style);

  TextLayout layout(ProposedSize proposal);

 private:
  std::shared_ptr<TextLayout::Setting> setting_;
};

// How many UTF-16 code units of `text` fit on the first line at `width`
// in `font` (the typesetter's suggested break): the line keeps its trailing
// white space and the newline that ends it; a word wider than the line is
// broken by character. 0 for an empty text.
std::size_t suggestLineBreak(const FontLibrary& fonts, const std::string& text, const Font& font, double width);

}  // namespace vesk::platform
