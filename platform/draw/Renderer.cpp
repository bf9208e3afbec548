/*
 * Paints a laid-out tree through cairo by walking it recursively. `render` makes a bitmap and sets
 * the scale, `draw` hands the root to `Painter`, and `paint` picks the drawing by the node's kind
 * and descends into its children. Groups and erasing blends go through an offscreen surface, whose
 * size comes from `inkBounds`, a measuring walk that repeats the geometry of the painting one.
 * Shadows read the painted pixels back and blur their alpha on the CPU. One cairo context is
 * shared by the whole walk, so a node that changes the transform or clip restores it before its
 * siblings are painted.
 */
#include "platform/draw/Renderer.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Overloaded.hpp"

namespace vesk::platform {

namespace {

using Node = LayoutTree::Node;

void setColor(cairo_t* cr, RGBA c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Replaces the context's path, which cairo does not include in save and restore. Points are
// transformed as they are added, so the transform must already be in place.
void appendPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  Point current;
  for (const Path::Element& e : path.elements()) {
    switch (e.kind) {
      case Path::ElementKind::move:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        current = e.points[0];
        break;
      case Path::ElementKind::line:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        current = e.points[0];
        break;
      case Path::ElementKind::quadCurve: {
        const Point c = e.points[0], end = e.points[1];
        // Cairo has only cubic curves, so each control point goes two thirds of the way from an
        // end to the quadratic's control point. On one axis, from 0 to 6 with control 3, they land
        // on 2 and 4.
        cairo_curve_to(cr, current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y),
                       end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
        current = end;
        break;
      }
      case Path::ElementKind::cubicCurve:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        current = e.points[2];
        break;
      case Path::ElementKind::close: {
        cairo_close_path(cr);
        // Closing moves the current point back to the start of the subpath, and a quadratic that
        // follows needs that point, so it is read back from cairo.
        double x = 0, y = 0;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x, &y);
        current = {x, y};
        break;
      }
    }
  }
}

cairo_fill_rule_t fillRule(FillRule rule) {
  return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Width and dashes are measured in the user space in force when the stroke is made. `paintShape`
// and `inkBounds` both call this, so the measured stroke matches the drawn one.
void applyStroke(cairo_t* cr, const StrokeStyle& s) {
  cairo_set_line_width(cr, s.lineWidth);
  cairo_set_line_cap(cr, s.lineCap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : s.lineCap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.lineJoin == LineJoin::round    ? CAIRO_LINE_JOIN_ROUND
                          : s.lineJoin == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, s.miterLimit);
  // A dash count of zero makes cairo draw a solid line.
  cairo_set_dash(cr, s.dash.empty() ? nullptr : s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
}

// Box sizes whose three passes approximate a Gaussian of `sigma`.
std::vector<int> boxesForGauss(double sigma) {
  constexpr int n = 3;
  // Picks two neighbouring odd widths around the ideal one and uses the smaller for the first `m`
  // passes. For sigma 2 the ideal is about 4.12, so `wl` is 3, `wu` is 5, `m` rounds from 1.5 to 2
  // and the sizes are 3, 3, 5. Odd widths keep each box centred on its sample.
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double m = std::round((12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4));
  std::vector<int> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(i < m ? wl : wu);
  return sizes;
}

// One box pass over `count` samples `step` apart; outside is transparent.
void boxPass(std::vector<float>& values, std::vector<float>& scratch, int start, int count, int step, int radius) {
  // Keeps a running sum, so the cost does not depend on the radius. The sum first covers the
  // window of sample 0, then gains one sample and loses one per step. With radius 1, the values 0,
  // 0, 255, 0, 0 become 0, 85, 85, 85, 0.
  double sum = 0;
  for (int i = 0; i <= std::min(radius, count - 1); ++i) sum += values[static_cast<std::size_t>(start + i * step)];
  const double width = 2.0 * radius + 1;
  for (int i = 0; i < count; ++i) {
    // Results wait in `scratch` because the sum still has to subtract original samples behind `i`.
    // The divisor stays the full width at the ends too, which is what fades the edges towards
    // transparent.
    scratch[static_cast<std::size_t>(i)] = static_cast<float>(sum / width);
    const int add = i + radius + 1, drop = i - radius;
    if (add < count) sum += values[static_cast<std::size_t>(start + add * step)];
    if (drop >= 0) sum -= values[static_cast<std::size_t>(start + drop * step)];
  }
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(start + i * step)] = scratch[static_cast<std::size_t>(i)];
}

// A blurred copy of the coverage of an ARGB32 image surface, as an A8
// surface with the same device offset.
cairo_surface_t* blurredCoverage(cairo_surface_t* source, double sigma) {
  // Drawing still pending in cairo must reach the memory before the pixels are read. `sigma` is in
  // device pixels, and the caller owns the returned surface.
  cairo_surface_flush(source);
  const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
  const int stride = cairo_image_surface_get_stride(source);
  const unsigned char* data = cairo_image_surface_get_data(source);
  std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // An ARGB32 pixel is one native-endian 32-bit value with alpha in the top byte. Assembling
      // the whole value before shifting works on either byte order.
      std::uint32_t argb = 0;
      std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&argb));
      alpha[static_cast<std::size_t>(y * w + x)] = static_cast<float>(argb >> 24);
    }
  }
  // A smaller sigma leaves the coverage sharp. Otherwise each box runs along all rows and then all
  // columns, which together equal a square box.
  if (sigma > 0.1) {
    std::vector<float> scratch(static_cast<std::size_t>(std::max(w, h)));
    for (int box : boxesForGauss(sigma)) {
      const int radius = (box - 1) / 2;
      for (int y = 0; y < h; ++y) boxPass(alpha, scratch, y * w, w, 1, radius);
      for (int x = 0; x < w; ++x) boxPass(alpha, scratch, x, h, w, radius);
    }
  }
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  unsigned char* out = cairo_image_surface_get_data(mask);
  const int outStride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      out[y * outStride + x] =
          static_cast<unsigned char>(std::clamp(std::lround(alpha[static_cast<std::size_t>(y * w + x)]), 0L, 255L));
    }
  }
  // Cairo has to be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(mask);
  double dx = 0, dy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(source, &dx, &dy);
  cairo_surface_get_device_scale(source, &sx, &sy);
  cairo_surface_set_device_offset(mask, dx, dy);
  cairo_surface_set_device_scale(mask, sx, sy);
  return mask;
}

// A box in device space.
struct Box {
  // The inverted infinite start is the identity for `add`: the first box added replaces it, and
  // adding an empty `Box{}` to another box changes nothing.
  double x0 = infinity(), y0 = infinity(), x1 = -infinity(), y1 = -infinity();

  static double infinity() { return std::numeric_limits<double>::infinity(); }
  // Written as a negation so that a NaN edge also counts as empty.
  bool isEmpty() const { return !(x0 < x1 && y0 < y1); }
  void add(const Box& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
  }
};

// Borrows the context for the length of one walk. A new node kind that draws something itself
// needs a case in both `paint` and `inkBounds`: the catch-all cases only visit children, so a
// group would take such a leaf for empty and could clip it away.
class Painter {
 public:
  Painter(cairo_t* cr, Appearance appearance) : cr_(cr), appearance_(appearance) {}

  void paint(const Node& n) {
    std::visit(Overloaded{
                   [&](const ColorLeaf& c) {
                     setColor(cr_, c.color.resolve(appearance_));
                     cairo_rectangle(cr_, n.frame.minX(), n.frame.minY(), n.frame.width(), n.frame.height());
                     cairo_fill(cr_);
                   },
                   [&](const ShapeLeaf& s) { paintShape(n, s); },
                   [&](const TextLeaf&) {
                     if (n.text) n.text->draw(cr_, n.frame, n.environment.foreground.resolve(appearance_));
                   },
                   [&](const ImageLeaf& image) { paintImage(n, image); },
                   [&](const OverlayNode& o) {
                     // The second child goes below or above the first purely by painting order, so
                     // the node must have two children.
                     if (o.behind) {
                       paint(n.children[1]);
                       paint(n.children[0]);
                     } else {
                       paint(n.children[0]);
                       paint(n.children[1]);
                     }
                   },
                   [&](const ClipNode& clip) {
                     // A cairo clip can only be narrowed, so the restore is what gives the
                     // siblings their full area back.
                     cairo_save(cr_);
                     appendPath(cr_, clip.shape.path(n.frame));
                     cairo_set_fill_rule(cr_, fillRule(clip.rule));
                     cairo_clip(cr_);
                     paintChildren(n);
                     cairo_restore(cr_);
                   },
                   [&](const ScaleNode& scale) {
                     cairo_save(cr_);
                     // Scales about the frame's centre, which stays where it is. With the centre
                     // at x 50 and a scale of 2, a point at 60 lands on 70. `inkBounds` has to
                     // apply the same three steps.
                     cairo_translate(cr_, n.frame.midX(), n.frame.midY());
                     cairo_scale(cr_, scale.scale, scale.scale);
                     cairo_translate(cr_, -n.frame.midX(), -n.frame.midY());
                     paintChildren(n);
                     cairo_restore(cr_);
                   },
                   [&](const GroupNode&) { paintGroup(n, CAIRO_OPERATOR_OVER); },
                   [&](const BlendNode& blend) {
                     if (blend.mode == BlendMode::normal) {
                       paintChildren(n);
                       return;
                     }
                     // Any other mode erases: what lies below keeps one minus the group's alpha,
                     // so a child of alpha 0.25 leaves 75 percent of it. The children's colours do
                     // not matter.
                     paintGroup(n, CAIRO_OPERATOR_DEST_OUT);
                   },
                   [&](const ShadowNode& shadow) { paintShadow(n, shadow); },
                   [&](const auto&) { paintChildren(n); },
               },
               n.view->kind);
  }

 private:
  void paintChildren(const Node& n) {
    for (const Node& c : n.children) paint(c);
  }

  // Draws the children into an offscreen group composited with `op`. The
  // group is no larger than the whole device pixels the children can draw
  // on, when that is known, rather than the whole canvas.
  void paintGroup(const Node& n, cairo_operator_t op) {
    cairo_save(cr_);
    // Starts as known and empty. The first child without known bounds resets it, and the remaining
    // children are then not measured.
    std::optional<Box> bounds = Box{};
    for (const Node& c : n.children) {
      const auto drawn = bounds ? inkBounds(c) : std::nullopt;
      if (drawn) bounds->add(*drawn);
      else bounds.reset();
    }
    if (bounds) {
      cairo_matrix_t userSpace;
      cairo_get_matrix(cr_, &userSpace);
      // The bounds are in device space, so the rectangle is added under the identity matrix. The
      // path keeps its device position when the user matrix returns, which the children need for
      // their own drawing.
      cairo_identity_matrix(cr_);
      cairo_new_path(cr_);
      // With empty bounds the path stays empty, and clipping to an empty path lets nothing
      // through.
      if (!bounds->isEmpty()) {
        const double x0 = std::floor(bounds->x0), y0 = std::floor(bounds->y0);
        // Rounds outwards to whole pixels so that antialiased edges are kept: 1.2 to 3.5 becomes 1
        // to 4.
        cairo_rectangle(cr_, x0, y0, std::ceil(bounds->x1) - x0, std::ceil(bounds->y1) - y0);
      }
      cairo_set_matrix(cr_, &userSpace);
      cairo_clip(cr_);
    }
    // Cairo sizes the group's surface by the current clip, so the clip must come first. The
    // operator is set only after the pop, as the children would otherwise be drawn with it inside
    // the group.
    cairo_push_group(cr_);
    paintChildren(n);
    cairo_pop_group_to_source(cr_);
    cairo_set_operator(cr_, op);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }

  // The device box of a user-space box under the current transform.
  Box deviceBox(double x0, double y0, double x1, double y1) const {
    Box box;
    // All four corners are needed because a rotating or flipping transform can make any of them an
    // extreme.
    for (double x : {x0, x1}) {
      for (double y : {y0, y1}) {
        double dx = x, dy = y;
        cairo_user_to_device(cr_, &dx, &dy);
        box.add({dx, dy, dx, dy});
      }
    }
    return box;
  }

  // Where a subtree can draw, in device space; none when that is not known
  // ahead (text, images and shadows draw beyond their frames as they like).
  std::optional<Box> inkBounds(const Node& n) {
    // Must run under the transform the subtree will be painted with, and it discards the context's
    // current path. The result may be larger than the ink, since a clip node reports its children
    // unclipped, but one unknown child makes the whole subtree unknown.
    const auto children = [&]() -> std::optional<Box> {
      Box box;
      for (const Node& c : n.children) {
        const auto drawn = inkBounds(c);
        if (!drawn) return std::nullopt;
        box.add(*drawn);
      }
      return box;
    };
    return std::visit(
        Overloaded{
            [&](const EmptyLeaf&) -> std::optional<Box> { return Box{}; },
            [&](const ColorLeaf&) -> std::optional<Box> {
              return deviceBox(n.frame.minX(), n.frame.minY(), n.frame.maxX(), n.frame.maxY());
            },
            [&](const ShapeLeaf& shape) -> std::optional<Box> {
              cairo_save(cr_);
              appendPath(cr_, shape.shape.path(n.frame));
              double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
              if (shape.mode == ShapeLeaf::Mode::fill) {
                cairo_set_fill_rule(cr_, fillRule(shape.rule));
                cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
              } else {
                applyStroke(cr_, shape.style);
                cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
              }
              cairo_new_path(cr_);
              cairo_restore(cr_);
              // An outline without area reports zeros, and turning those into a box would stretch
              // the group to the user-space origin.
              if (!(x0 < x1 && y0 < y1)) return Box{};
              return deviceBox(x0, y0, x1, y1);
            },
            [&](const TextLeaf&) -> std::optional<Box> { return std::nullopt; },
            [&](const ImageLeaf&) -> std::optional<Box> { return std::nullopt; },
            [&](const ShadowNode&) -> std::optional<Box> { return std::nullopt; },
            [&](const ScaleNode& scale) -> std::optional<Box> {
              cairo_save(cr_);
              cairo_translate(cr_, n.frame.midX(), n.frame.midY());
              cairo_scale(cr_, scale.scale, scale.scale);
              cairo_translate(cr_, -n.frame.midX(), -n.frame.midY());
              const auto box = children();
              cairo_restore(cr_);
              return box;
            },
            [&](const auto&) { return children(); },
        },
        n.view->kind);
  }

  void paintShape(const Node& n, const ShapeLeaf& s) {
    const RGBA color = s.color.value_or(n.environment.foreground).resolve(appearance_);
    cairo_save(cr_);
    appendPath(cr_, s.shape.path(n.frame));
    setColor(cr_, color);
    if (s.mode == ShapeLeaf::Mode::fill) {
      cairo_set_fill_rule(cr_, fillRule(s.rule));
      cairo_fill(cr_);
    } else {
      applyStroke(cr_, s.style);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  void paintImage(const Node& n, const ImageLeaf& image) {
    const Size intrinsic = image.intrinsicSize;
    // The size checks also keep the divisions below from dividing by zero.
    if (!image.svg || intrinsic.width <= 0 || intrinsic.height <= 0 || n.frame.isEmpty()) return;
    cairo_save(cr_);
    cairo_translate(cr_, n.frame.minX(), n.frame.minY());
    // The axes scale separately, so the picture fills the frame even if its proportions change: 24
    // by 24 in a frame of 48 by 12 scales by 2 and 0.5.
    cairo_scale(cr_, n.frame.width() / intrinsic.width, n.frame.height() / intrinsic.height);
    const RsvgRectangle viewport{0, 0, intrinsic.width, intrinsic.height};
    GError* error = nullptr;
    rsvg_handle_render_document(image.svg.get(), cr_, &viewport, &error);
    if (error != nullptr) g_error_free(error);
    cairo_restore(cr_);
  }

  void paintShadow(const Node& n, const ShadowNode& shadow) {
    // The children are painted once into a group, which serves both as the source of the shadow
    // and as the content drawn over it.
    cairo_push_group(cr_);
    paintChildren(n);
    cairo_pattern_t* content = cairo_pop_group(cr_);
    cairo_surface_t* surface = nullptr;
    // The blur needs pixels in memory, so on other surface types only the content is drawn. The
    // surface still belongs to `content` and is not released here.
    if (cairo_pattern_get_surface(content, &surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
      cairo_matrix_t ctm;
      cairo_get_matrix(cr_, &ctm);
      // Converts the radius from user units to pixels through the area scale of the transform. At
      // a scale of 2 the determinant is 4, so a radius of 4 blurs with sigma 8.
      const double deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
      cairo_surface_t* blurred = blurredCoverage(surface, shadow.radius * deviceScale);
      cairo_pattern_t* mask = cairo_pattern_create_for_surface(blurred);
      cairo_matrix_t matrix;
      cairo_pattern_get_matrix(content, &matrix);
      // A pattern matrix maps user space to the pattern, so moving the shadow forward takes a
      // negative offset: with `shadow.y` 2, the point at y 10 samples the content at y 8.
      cairo_matrix_translate(&matrix, -shadow.x, -shadow.y);
      cairo_pattern_set_matrix(mask, &matrix);
      setColor(cr_, shadow.color.resolve(appearance_));
      cairo_mask(cr_, mask);
      cairo_pattern_destroy(mask);
      cairo_surface_destroy(blurred);
    }
    cairo_set_source(cr_, content);
    cairo_paint(cr_);
    cairo_pattern_destroy(content);
  }

  cairo_t* cr_;
  Appearance appearance_;
};

}  // namespace

void draw(const LayoutTree& tree, cairo_t* cr, Appearance appearance) {
  if (tree.root() == nullptr) return;
  Painter(cr, appearance).paint(*tree.root());
}

Bitmap render(const LayoutTree& tree, const RenderOptions& options) {
  Size size = tree.size();
  // An infinite, NaN or negative size would not convert to a usable pixel count, so it becomes 0.
  if (!std::isfinite(size.width) || size.width < 0) size.width = 0;
  if (!std::isfinite(size.height) || size.height < 0) size.height = 0;
  // The small slack stops rounding noise from adding a pixel: 200.0000000001 gives 200, while
  // 200.25 gives 201.
  const int width = static_cast<int>(std::ceil(size.width * options.scale - 1e-9));
  const int height = static_cast<int>(std::ceil(size.height * options.scale - 1e-9));
  Bitmap bitmap(width, height);
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_scale(cr, options.scale, options.scale);
  draw(tree, cr, options.appearance);
  cairo_destroy(cr);
  // Completes pending drawing so the bitmap's pixels can be read directly.
  cairo_surface_flush(bitmap.surface());
  return bitmap;
}

}  // namespace vesk::platform
