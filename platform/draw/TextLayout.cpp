#include "platform/draw/TextLayout.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

namespace vesk::platform {

namespace {

constexpr char lineSeparator[] = "\u2028";
// The narrowest advance a visible grapheme cluster is taken to have, in ems.
constexpr double narrowestAdvance = 0.1;
// A text is read no further than this many bytes from each end it may show:
// room for every cluster a layout keeps at sixteen bytes each (an emoji
// sequence or a letter with a few marks).
constexpr std::size_t windowBytes = maxLaidOutGraphemes * 16;

std::string validUTF8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// The length of the newline starting at `i`, or 0: CR LF counts as one, and
// LF, VT, FF, CR, NEL and the line and paragraph separators each as one.
std::size_t newlineLength(std::string_view t, std::size_t i) {
  const auto at = [&](std::size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0; };
  switch (at(i)) {
    case '\r': return at(i + 1) == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f': return 1;
    case 0xC2: return at(i + 1) == 0x85 ? 2 : 0;
    case 0xE2: return at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9) ? 3 : 0;
    default: return 0;
  }
}

// Pango limits lines per paragraph and draws some newlines as boxes; a line
// separator for every newline keeps the whole text one paragraph, so a line
// limit counts every line.
std::string asOneParagraph(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = newlineLength(text, i)) {
      out += lineSeparator;
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The start of the UTF-8 sequence byte `i` is in.
std::size_t sequenceStart(std::string_view t, std::size_t i) {
  for (int k = 0; k < 3 && i > 0 && i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80; ++k) --i;
  return i;
}

// The ends of a long text that a layout may show, by where it is cut.
std::string window(const std::string& text, TruncationMode mode) {
  const std::string_view t(text);
  const auto headEnd = [&] { return sequenceStart(t, windowBytes); };
  const auto tailStart = [&] { return sequenceStart(t, t.size() - windowBytes); };
  switch (mode) {
    case TruncationMode::head: return text.size() <= windowBytes ? text : text.substr(tailStart());
    case TruncationMode::middle:
      return text.size() <= 2 * windowBytes ? text : text.substr(0, headEnd()) + text.substr(tailStart());
    case TruncationMode::tail: break;
  }
  return text.size() <= windowBytes ? text : text.substr(0, headEnd());
}

int pangoUnits(double points) {
  const double units = std::clamp(points * PANGO_SCALE, 0.0, static_cast<double>(INT_MAX / 2));
  return static_cast<int>(std::lround(units));
}

}  // namespace

// What a layout is set for. Two proposals that give the same configuration
// share one setting of the lines.
struct LayoutConfig {
  double fontSize = 0;
  std::optional<int> width;  // Pango units; none: every line on its own
  int maxLines = 0;          // 0: no limit
  std::size_t keep = std::string::npos;  // grapheme clusters kept
  friend bool operator==(const LayoutConfig&, const LayoutConfig&) = default;
};

struct TextLayout::LaidOut {
  struct Line {
    double width = 0;
    double logicalX = 0;
  };
  LayoutConfig config;
  std::string text;
  std::vector<Line> lines;
  int widestUnits = 0;
  double widest = 0;
};

struct TextLayout::Setting {
  const FontLibrary* fonts = nullptr;
  TextStyle style;
  std::string prepared;
  std::vector<std::size_t> clusterStarts;  // with the end; filled on first need
  PangoLayout* layout = nullptr;
  std::optional<LayoutConfig> current;
  std::vector<std::shared_ptr<const LaidOut>> laidOut;

  Setting(const FontLibrary& f, const std::string& text, const TextStyle& s)
      : fonts(&f), style(s), prepared(asOneParagraph(validUTF8(window(text, s.truncationMode)))) {}
  ~Setting() {
    if (layout != nullptr) g_object_unref(layout);
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

  const std::vector<std::size_t>& clusters() {
    if (clusterStarts.empty()) {
      const glong chars = g_utf8_strlen(prepared.data(), static_cast<gssize>(prepared.size()));
      std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
      pango_get_log_attrs(prepared.data(), static_cast<int>(prepared.size()), -1, pango_language_get_default(),
                          attrs.data(), static_cast<int>(attrs.size()));
      const char* p = prepared.data();
      for (std::size_t i = 0; i < attrs.size(); ++i) {
        if (attrs[i].is_cursor_position || i == 0 || i + 1 == attrs.size()) {
          clusterStarts.push_back(static_cast<std::size_t>(p - prepared.data()));
        }
        if (i + 1 < attrs.size()) p = g_utf8_next_char(p);
      }
    }
    return clusterStarts;
  }

  // The text to lay out: all of it, or its first (tail truncation), last
  // (head) or first and last (middle) `keep` clusters.
  std::string textKeeping(std::size_t keep) {
    if (keep == std::string::npos || prepared.size() <= keep) return prepared;
    const auto& starts = clusters();
    const std::size_t count = starts.size() - 1;
    if (keep >= count) return prepared;
    switch (style.truncationMode) {
      case TruncationMode::head: return prepared.substr(starts[count - keep]);
      case TruncationMode::middle:
        return prepared.substr(0, starts[(keep + 1) / 2]) + prepared.substr(starts[count - keep / 2]);
      case TruncationMode::tail: break;
    }
    return prepared.substr(0, starts[keep]);
  }

  void apply(const LayoutConfig& config, const std::string& text) {
    if (layout == nullptr) {
      layout = pango_layout_new(fonts->context());
      PangoAttrList* attrs = pango_attr_list_new();
      // A word broken across lines gets no hyphen, as on the platform.
      pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
      if (style.tracking != 0) {
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(style.tracking * PANGO_SCALE))));
      }
      pango_layout_set_attributes(layout, attrs);
      pango_attr_list_unref(attrs);
      pango_layout_set_ellipsize(layout, style.truncationMode == TruncationMode::head     ? PANGO_ELLIPSIZE_START
                                         : style.truncationMode == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                          : PANGO_ELLIPSIZE_END);
    }
    if (current && *current == config) return;
    if (!current || current->fontSize != config.fontSize) {
      PangoFontDescription* desc = fonts->description(style.font.withSize(config.fontSize));
      pango_layout_set_font_description(layout, desc);
      pango_font_description_free(desc);
    }
    if (!current || current->keep != config.keep) {
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }
    if (config.width) {
      pango_layout_set_width(layout, *config.width);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else {
      pango_layout_set_width(layout, -1);
    }
    // Ellipsizing takes effect only with a width and a limit.
    pango_layout_set_height(layout, config.maxLines > 0 ? -config.maxLines : -1);
    current = config;
  }

  // True when some of the text is drawn in another face than the one asked
  // for, or in none: the loaded faces lack a character. Runs that draw
  // nothing (line separators) do not count.
  bool needsOtherFaces(const Font& font) {
    if (pango_layout_get_unknown_glyphs_count(layout) > 0) return true;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next) {
      for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run != nullptr; run = run->next) {
        const auto* glyphRun = static_cast<PangoLayoutRun*>(run->data);
        bool draws = false;
        for (int i = 0; i < glyphRun->glyphs->num_glyphs && !draws; ++i) {
          draws = glyphRun->glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY;
        }
        if (!draws) continue;
        PangoFont* used = glyphRun->item->analysis.font;
        if (used == nullptr || !PANGO_IS_FC_FONT(used)) return true;
        FcChar8* name = nullptr;
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(used)), FC_POSTSCRIPT_NAME, 0, &name) !=
                FcResultMatch ||
            font.postScriptName != reinterpret_cast<const char*>(name)) {
          return true;
        }
      }
    }
    return false;
  }

  std::shared_ptr<const LaidOut> lay(const LayoutConfig& config) {
    for (const auto& done : laidOut) {
      if (done->config == config) return done;
    }
    auto result = std::make_shared<LaidOut>();
    result->config = config;
    result->text = textKeeping(config.keep);
    apply(config, result->text);
    if (!fonts->hasLoadedFallback() && needsOtherFaces(style.font.withSize(config.fontSize))) {
      // The fallback only adds faces; texts set before keep theirs.
      fonts->loadFallback();
      pango_layout_context_changed(layout);
    }
    for (GSList* it = pango_layout_get_lines_readonly(layout); it != nullptr; it = it->next) {
      PangoRectangle logical;
      pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(it->data), nullptr, &logical);
      result->lines.push_back({logical.width / double(PANGO_SCALE), logical.x / double(PANGO_SCALE)});
      result->widestUnits = std::max(result->widestUnits, logical.width);
      result->widest = std::max(result->widest, logical.width / double(PANGO_SCALE));
    }
    laidOut.push_back(result);
    return result;
  }

  // The configuration for a font size, width and line limit. A wrapping
  // text without a limit shows at most maxLaidOutLines; a limited one keeps
  // only the clusters its lines can hold; and a width the text's lines fit
  // with room to spare sets it as without one.
  LayoutConfig config(double fontSize, std::optional<int> width, int maxLines) {
    LayoutConfig c{fontSize, width, width ? maxLines : 0, maxLaidOutGraphemes};
    if (c.width && c.maxLines == 0) c.maxLines = maxLaidOutLines;
    const double advance = narrowestAdvance * fontSize * style.minimumScaleFactor + std::min(0.0, style.tracking);
    if (c.width && advance > 0) {
      const double perLine = std::floor(*c.width / double(PANGO_SCALE) / advance) + 1;
      const double hold = 2 * c.maxLines * perLine + 1;
      if (hold < static_cast<double>(maxLaidOutGraphemes)) c.keep = static_cast<std::size_t>(hold);
    }
    if (prepared.size() <= c.keep || c.keep >= clusters().size() - 1) c.keep = std::string::npos;
    if (c.width) {
      const auto natural = lay(config(fontSize, std::nullopt, 0));
      // Spacing between letters makes Pango's measure of a line while
      // breaking differ slightly from its extents; a point more is plenty.
      const int margin = PANGO_SCALE + 2 * static_cast<int>(std::ceil(std::abs(style.tracking) * PANGO_SCALE));
      if (natural->config.keep == c.keep && natural->widestUnits <= *c.width - margin &&
          static_cast<int>(natural->lines.size()) <= c.maxLines) {
        return natural->config;
      }
    }
    return c;
  }

  double naturalWidth(double fontSize) { return lay(config(fontSize, std::nullopt, 0))->widest; }

  // The font size a one-line text shrinks to so that it fits `width`, and
  // the width to lay it out at. Advances do not scale exactly linearly with
  // the size (Pango rounds to 1/1024 pt), so the factor is refined until the
  // line fits.
  double shrinkToFit(double width, std::optional<int>& layoutWidth) {
    double natural = naturalWidth(style.font.size);
    if (natural <= width || natural <= 0) return 1;
    double scale = 1;
    for (int attempt = 0; attempt < 4 && natural > width && scale > style.minimumScaleFactor; ++attempt) {
      scale = std::max(style.minimumScaleFactor, scale * width / natural);
      natural = naturalWidth(style.font.size * scale);
    }
    // A remainder below a hundredth of a point is rounding, not a reason to cut.
    if (natural > width && natural - width < 0.01) layoutWidth = pangoUnits(natural);
    return scale;
  }
};

int TextLayout::lineCount() const { return laidOut_ ? static_cast<int>(laidOut_->lines.size()) : 0; }

const std::string& TextLayout::laidOutText() const {
  static const std::string none;
  return laidOut_ ? laidOut_->text : none;
}

TextLayout::TextLayout(const FontLibrary& fonts, const std::string& text, const TextStyle& style,
                       ProposedSize proposal)
    : TextLayout(TextSetter(fonts, text, style).layout(proposal)) {}

TextSetter::TextSetter(const FontLibrary& fonts, const std::string& text, const TextStyle& style)
    : setting_(std::make_shared<TextLayout::Setting>(fonts, text, style)) {}

TextLayout TextSetter::layout(ProposedSize proposal) {
  TextLayout::Setting& s = *setting_;
  TextLayout out;
  out.setting_ = setting_;

  std::optional<int> width;
  if (proposal.width && std::isfinite(*proposal.width)) width = pangoUnits(std::max(0.0, *proposal.width));
  int maxLines = s.style.lineLimit ? std::max(1, *s.style.lineLimit) : 0;
  double fontSize = s.style.font.size;
  if (maxLines == 1 && s.style.minimumScaleFactor < 1 && width) {
    out.fontScale_ = s.shrinkToFit(*proposal.width, width);
    fontSize = s.style.font.size * out.fontScale_;
  }
  out.metrics_ = s.fonts->metrics(s.style.font.withSize(fontSize));
  const double spacing = s.style.lineSpacing;
  const double step = out.metrics_.lineHeight + spacing;
  if (proposal.height && std::isfinite(*proposal.height) && step > 0) {
    const int fitting = std::max(1, static_cast<int>(std::floor((*proposal.height + spacing) / step + 1e-9)));
    // Whether more lines than fit would show needs no more than one line
    // beyond them; the lines a wrapping text shows at most answer it for
    // every height, and are its own setting when it has no limit.
    if (maxLines == 0 || fitting < maxLines) {
      const auto counted = s.lay(s.config(fontSize, width, std::max(fitting + 1, maxLaidOutLines)));
      if (static_cast<int>(counted->lines.size()) > fitting) maxLines = fitting;
    }
  }
  out.laidOut_ = s.lay(s.config(fontSize, width, maxLines));
  const auto n = static_cast<double>(out.laidOut_->lines.size());
  out.size_ = {out.laidOut_->widest, n * out.metrics_.lineHeight + std::max(0.0, n - 1) * spacing};
  return out;
}

void TextLayout::draw(cairo_t* cr, const Rect& frame, RGBA color) const {
  if (!laidOut_) return;
  setting_->apply(laidOut_->config, laidOut_->text);
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  const double lineSpacing = setting_->style.lineSpacing;
  const TextAlignment alignment = setting_->style.alignment;
  std::size_t index = 0;
  for (GSList* it = pango_layout_get_lines_readonly(setting_->layout); it != nullptr && index < laidOut_->lines.size();
       it = it->next, ++index) {
    const LaidOut::Line& line = laidOut_->lines[index];
    double x = frame.minX() - line.logicalX;
    if (alignment == TextAlignment::center) x += (frame.width() - line.width) / 2;
    if (alignment == TextAlignment::trailing) x += frame.width() - line.width;
    const double baseline = frame.minY() + static_cast<double>(index) * (metrics_.lineHeight + lineSpacing) +
                            metrics_.ascender;
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(it->data));
  }
  cairo_restore(cr);
}

std::size_t suggestLineBreak(const FontLibrary& fonts, const std::string& text, const Font& font, double width) {
  const std::string valid = validUTF8(window(text, TruncationMode::tail));
  if (valid.empty()) return 0;
  TextStyle style;
  style.font = font;
  TextLayout::Setting setting(fonts, valid, style);
  // Two lines: the first breaks as it would in a longer text.
  const auto laidOut = setting.lay(setting.config(font.size, pangoUnits(std::max(0.0, width)), 2));
  PangoLayoutLine* first = pango_layout_get_line_readonly(setting.layout, 0);
  if (first == nullptr || laidOut->lines.empty()) return 0;
  const std::string_view prepared(laidOut->text);
  std::size_t end = static_cast<std::size_t>(first->start_index + first->length);
  if (prepared.compare(std::min(end, prepared.size()), 3, lineSeparator) == 0) end += 3;
  // Back to the text as given: each line separator stands for one newline there.
  std::size_t at = 0, original = 0;
  while (at < end && original < valid.size()) {
    if (const std::size_t n = newlineLength(valid, original)) {
      original += n;
      at += 3;
    } else {
      ++original;
      ++at;
    }
  }
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(valid.data(), static_cast<glong>(original), nullptr, &units, nullptr);
  g_free(utf16);
  return static_cast<std::size_t>(units);
}

}  // namespace vesk::platform
