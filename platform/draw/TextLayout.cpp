#include "platform/draw/TextLayout.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::platform {

namespace {

std::string validUTF8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Pango limits lines per paragraph; a line separator keeps the whole text
// one paragraph so a line limit counts every line.
std::string asOneParagraph(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\u2028";
    } else {
      out += c;
    }
  }
  return out;
}

struct LayoutRequest {
  const std::string* text;
  Font font;
  double tracking = 0;
  std::optional<double> width;
  int maxLines = 0;  // 0: no limit
  TruncationMode truncation = TruncationMode::tail;
};

std::shared_ptr<PangoLayout> makeLayout(const FontLibrary& fonts, const LayoutRequest& r) {
  PangoLayout* layout = pango_layout_new(fonts.context());
  PangoFontDescription* desc = fonts.description(r.font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  PangoAttrList* attrs = pango_attr_list_new();
  // A word broken across lines gets no hyphen, as on the platform.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  if (r.tracking != 0) {
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(r.tracking * PANGO_SCALE))));
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(layout, r.text->data(), static_cast<int>(r.text->size()));
  if (r.width && std::isfinite(*r.width)) {
    const double w = std::max(0.0, *r.width);
    pango_layout_set_width(layout, static_cast<int>(std::min<double>(std::lround(w * PANGO_SCALE), INT32_MAX / 2)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  if (r.maxLines > 0) {
    pango_layout_set_ellipsize(layout, r.truncation == TruncationMode::head     ? PANGO_ELLIPSIZE_START
                                       : r.truncation == TruncationMode::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                : PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, -r.maxLines);
  }
  return std::shared_ptr<PangoLayout>(layout, [](PangoLayout* l) { g_object_unref(l); });
}

double widestLine(PangoLayout* layout) {
  double widest = 0;
  for (GSList* it = pango_layout_get_lines_readonly(layout); it != nullptr; it = it->next) {
    PangoRectangle logical;
    pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(it->data), nullptr, &logical);
    widest = std::max(widest, logical.width / double(PANGO_SCALE));
  }
  return widest;
}

double naturalWidth(const FontLibrary& fonts, LayoutRequest request) {
  request.width.reset();
  request.maxLines = 0;
  return widestLine(makeLayout(fonts, request).get());
}

// The factor a one-line text shrinks by to fit `width`. Advances do not
// scale exactly linearly with the size (Pango rounds to 1/1024 pt), so the
// factor is refined until the line fits.
double shrinkToFit(const FontLibrary& fonts, LayoutRequest& request, const TextStyle& style, double width) {
  double natural = naturalWidth(fonts, request);
  if (natural <= width || natural <= 0) return 1;
  double scale = 1;
  for (int attempt = 0; attempt < 4 && natural > width && scale > style.minimumScaleFactor; ++attempt) {
    scale = std::max(style.minimumScaleFactor, scale * width / natural);
    request.font = style.font.withSize(style.font.size * scale);
    natural = naturalWidth(fonts, request);
  }
  // A remainder below a hundredth of a point is rounding, not a reason to cut.
  if (natural > width && natural - width < 0.01) request.width = natural;
  return scale;
}

}  // namespace

TextLayout::TextLayout(const FontLibrary& fonts, const std::string& text, const TextStyle& style,
                       ProposedSize proposal)
    : alignment_(style.alignment), lineSpacing_(style.lineSpacing) {
  const std::string prepared = asOneParagraph(validUTF8(text));
  LayoutRequest request{&prepared, style.font, style.tracking, proposal.width, 0, style.truncationMode};

  int maxLines = style.lineLimit ? std::max(1, *style.lineLimit) : 0;
  if (maxLines == 1 && style.minimumScaleFactor < 1 && proposal.width && std::isfinite(*proposal.width)) {
    fontScale_ = shrinkToFit(fonts, request, style, *proposal.width);
  }
  metrics_ = fonts.metrics(request.font);
  const double step = metrics_.lineHeight + lineSpacing_;
  if (proposal.height && std::isfinite(*proposal.height) && step > 0) {
    const int fitting = std::max(1, static_cast<int>(std::floor((*proposal.height + lineSpacing_) / step + 1e-9)));
    layout_ = makeLayout(fonts, request);
    if (pango_layout_get_line_count(layout_.get()) > fitting) maxLines = maxLines > 0 ? std::min(maxLines, fitting) : fitting;
  }
  request.maxLines = maxLines;
  layout_ = makeLayout(fonts, request);

  double widest = 0;
  for (GSList* it = pango_layout_get_lines_readonly(layout_.get()); it != nullptr; it = it->next) {
    PangoRectangle logical;
    pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(it->data), nullptr, &logical);
    Line line{logical.width / double(PANGO_SCALE), logical.x / double(PANGO_SCALE)};
    widest = std::max(widest, line.width);
    lines_.push_back(line);
  }
  const auto n = static_cast<double>(lines_.size());
  size_ = {widest, n * metrics_.lineHeight + std::max(0.0, n - 1) * lineSpacing_};
}

void TextLayout::draw(cairo_t* cr, const Rect& frame, RGBA color) const {
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  int index = 0;
  for (GSList* it = pango_layout_get_lines_readonly(layout_.get()); it != nullptr; it = it->next, ++index) {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    double x = frame.minX() - line.logicalX;
    if (alignment_ == TextAlignment::center) x += (frame.width() - line.width) / 2;
    if (alignment_ == TextAlignment::trailing) x += frame.width() - line.width;
    const double baseline = frame.minY() + index * (metrics_.lineHeight + lineSpacing_) + metrics_.ascender;
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(it->data));
  }
  cairo_restore(cr);
}

std::size_t suggestLineBreak(const FontLibrary& fonts, const std::string& text, const Font& font, double width) {
  const std::string valid = validUTF8(text);
  if (valid.empty()) return 0;
  LayoutRequest request{&valid, font, 0, width, 0, TruncationMode::tail};
  auto layout = makeLayout(fonts, request);
  PangoLayoutLine* first = pango_layout_get_line_readonly(layout.get(), 0);
  if (first == nullptr) return 0;
  auto end = static_cast<std::size_t>(first->start_index + first->length);
  if (end < valid.size() && (valid[end] == '\n' || valid[end] == '\r')) {
    end += (valid[end] == '\r' && end + 1 < valid.size() && valid[end + 1] == '\n') ? 2 : 1;
  }
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(valid.data(), static_cast<glong>(end), nullptr, &units, nullptr);
  g_free(utf16);
  return static_cast<std::size_t>(units);
}

}  // namespace vesk::platform
