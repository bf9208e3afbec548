#pragma once

// A text set for drawing: Pango breaks the lines, and every line is placed
// by the font's metrics (FontLibrary): D high, baseline A below its top,
// lineSpacing between lines only. Measuring and drawing use the same
// object, so a text is drawn exactly in the frame it measured.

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
typedef struct _PangoLayout PangoLayout;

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

class TextLayout {
 public:
  // Sets `text` verbatim (never as markup; invalid UTF-8 is replaced).
  // An absent proposed width sets every paragraph on one line (the ideal
  // size); a width wraps at word boundaries, breaking inside a word only
  // when it alone is too wide. A proposed height shows only the lines that
  // fit (at least one), cut by the truncation mode.
  TextLayout(const FontLibrary& fonts, const std::string& text, const TextStyle& style, ProposedSize proposal);

  // Width of the widest line; height of the lines and the spacing between.
  Size size() const { return size_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // The factor the font was shrunk by (1 when it was not).
  double fontScale() const { return fontScale_; }
  const FontMetrics& metrics() const { return metrics_; }

  // Draws the lines into `frame` (its width aligns the lines), on a context
  // whose current transform maps points.
  void draw(cairo_t* cr, const Rect& frame, RGBA color) const;

 private:
  struct Line {
    double width = 0;
    double logicalX = 0;
  };
  std::shared_ptr<PangoLayout> layout_;
  std::vector<Line> lines_;
  FontMetrics metrics_;
  TextAlignment alignment_ = TextAlignment::leading;
  double lineSpacing_ = 0;
  double fontScale_ = 1;
  Size size_;
};

// How many UTF-16 code units of `text` fit on the first line at `width`
// in `font` (the typesetter's suggested break): the line keeps its trailing
// white space; a word wider than the line is broken by character.
// 0 for an empty text.
std::size_t suggestLineBreak(const FontLibrary& fonts, const std::string& text, const Font& font, double width);

}  // namespace vesk::platform
