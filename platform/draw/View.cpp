/*
 * Builds the nodes of a view tree and does no layout or drawing itself. Static functions make
 * leaves and containers, and modifiers put a new node around the existing handle, so a chain of
 * calls nests outwards from the first call to the last. The new nodes go through make(), which
 * hands them out as const, so views can share subtrees without seeing changes. Callbacks for
 * geometry readers and environment changes are only stored here and run later, so whatever they
 * capture must still be valid then.
 */
#include "platform/draw/View.hpp"

#include <librsvg/rsvg.h>

#include <utility>

namespace vesk::platform {

namespace {

// The node is filled in while still mutable, then becomes shared_ptr<const Node> in the View.
// After that a change needs a new node, as withImage() does.
View make(View::Node::Kind kind, std::vector<View> children = {}) {
  auto node = std::make_shared<View::Node>();
  node->kind = std::move(kind);
  node->children = std::move(children);
  return View(std::move(node));
}

// Drops absent children before a container stores them, keeping the order of the rest: {A, empty,
// B} is stored as {A, B}, so spacing is counted for two children, not three.
std::vector<View> present(std::vector<View> children) {
  std::vector<View> out;
  out.reserve(children.size());
  for (View& child : children) {
    if (!child.isEmpty()) out.push_back(std::move(child));
  }
  return out;
}

}  // namespace

View View::text(std::string text) { return make(TextLeaf{std::move(text)}); }

View View::color(Color color) { return make(ColorLeaf{color}); }

View View::fill(Shape shape, std::optional<Color> color, FillRule rule) {
  return make(ShapeLeaf{std::move(shape), ShapeLeaf::Mode::fill, color, rule, {}});
}

View View::stroke(Shape shape, std::optional<Color> color, StrokeStyle style) {
  return make(ShapeLeaf{std::move(shape), ShapeLeaf::Mode::stroke, color, FillRule::nonZero, std::move(style)});
}

View View::strokeBorder(Shape shape, std::optional<Color> color, StrokeStyle style) {
  // A stroke is centred on its path, so a line of width 4 reaches 2 to each side; insetting by 2
  // puts its outer edge on the original shape. The width is read before `style` is moved away
  // below.
  const double half = style.lineWidth / 2;
  return stroke(shape.inset(half), color, std::move(style));
}

// A file that cannot be loaded still gives a non-empty view, with a null `svg` and the default
// size, so stacks and modifiers keep it.
View View::image(const std::filesystem::path& svgFile) {
  ImageLeaf leaf;
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(svgFile.c_str(), &error);
  if (error != nullptr) g_error_free(error);
  if (handle != nullptr) {
    // Takes over the one reference the loader returned. Copies of the leaf share it, and the last
    // one to go releases the handle.
    leaf.svg = std::shared_ptr<RsvgHandle>(handle, [](RsvgHandle* h) { g_object_unref(h); });
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
      leaf.intrinsicSize = {w, h};
    } else {
      // Without a size that converts to pixels, the logical rectangle of the whole document, laid
      // out in a 100 by 100 viewport, serves as its size. If that fails too, the default size
      // stays.
      RsvgRectangle viewport{0, 0, 100, 100}, ink, logical;
      if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr)) {
        leaf.intrinsicSize = {logical.width, logical.height};
      }
    }
  }
  return make(std::move(leaf));
}

View View::vstack(HorizontalAlignment alignment, double spacing, std::vector<View> children) {
  StackNode stack;
  stack.vertical = true;
  stack.horizontal = alignment;
  stack.spacing = spacing;
  return make(stack, present(std::move(children)));
}

View View::hstack(VerticalAlignment alignment, double spacing, std::vector<View> children) {
  StackNode stack;
  stack.vertical = false;
  stack.verticalAlignment = alignment;
  stack.spacing = spacing;
  return make(stack, present(std::move(children)));
}

View View::zstack(Alignment alignment, std::vector<View> children) {
  return make(ZStackNode{alignment}, present(std::move(children)));
}

View View::geometryReader(std::function<View(Size)> content) {
  // Wrapping an empty function in the lambda below would give a callable that looks set but throws
  // when called. Returning early leaves the node's `content` testably empty.
  if (!content) return make(GeometryReaderNode{});
  return make(GeometryReaderNode{
      [content = std::move(content)](Size size, const FontLibrary&, const Environment&) { return content(size); }});
}

View View::geometryReader(std::function<View(Size, const FontLibrary&)> content) {
  if (!content) return make(GeometryReaderNode{});
  return make(GeometryReaderNode{[content = std::move(content)](Size size, const FontLibrary& fonts,
                                                                const Environment&) { return content(size, fonts); }});
}

View View::geometryReader(std::function<View(Size, const FontLibrary&, const Environment&)> content) {
  return make(GeometryReaderNode{std::move(content)});
}

namespace {

// Only the outermost node is looked at, so image modifiers must come before others:
// image(f).frame(w, h).resizable() returns the framed view unchanged. The copied leaf shares the
// loaded SVG, so the file is not read again.
View withImage(const View& view, const std::function<void(ImageLeaf&)>& change) {
  if (view.isEmpty()) return view;
  const auto* leaf = std::get_if<ImageLeaf>(&view.node()->kind);
  if (leaf == nullptr) return view;
  ImageLeaf copy = *leaf;
  change(copy);
  return make(std::move(copy));
}

}  // namespace

View View::resizable() const {
  return withImage(*this, [](ImageLeaf& l) { l.resizable = true; });
}
View View::scaledToFill() const {
  return withImage(*this, [](ImageLeaf& l) { l.contentMode = ContentMode::fill; });
}
View View::scaledToFit() const {
  return withImage(*this, [](ImageLeaf& l) { l.contentMode = ContentMode::fit; });
}

namespace {

// Modifiers leave an absent view absent.
View wrap(const View& view, View::Node::Kind kind) {
  if (view.isEmpty()) return view;
  return make(std::move(kind), {view});
}

}  // namespace

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
  return wrap(*this, FrameNode{width, height, alignment});
}

View View::frame(const FlexibleFrame& frame) const { return wrap(*this, FlexFrameNode{frame}); }

View View::padding(EdgeInsets insets) const { return wrap(*this, PaddingNode{insets}); }

// Edges not covered by `edge` stay 0: horizontal with 8 gives leading 8 and trailing 8, top and
// bottom 0. A second call wraps again rather than changing the first insets.
View View::padding(Edge edge, double amount) const {
  EdgeInsets insets;
  const bool all = edge == Edge::all;
  if (all || edge == Edge::top || edge == Edge::vertical) insets.top = amount;
  if (all || edge == Edge::bottom || edge == Edge::vertical) insets.bottom = amount;
  if (all || edge == Edge::leading || edge == Edge::horizontal) insets.leading = amount;
  if (all || edge == Edge::trailing || edge == Edge::horizontal) insets.trailing = amount;
  return padding(insets);
}

View View::overlay(View overlay, Alignment alignment) const {
  if (isEmpty() || overlay.isEmpty()) return *this;
  return make(OverlayNode{alignment, false}, {*this, std::move(overlay)});
}

// The base stays the first child, as in overlay(); only the `behind` flag tells the two apart.
// Swapping the children would make the background the base.
View View::background(View background, Alignment alignment) const {
  if (isEmpty() || background.isEmpty()) return *this;
  return make(OverlayNode{alignment, true}, {*this, std::move(background)});
}

// The parameter hides the static function of the same name, hence the qualified call.
View View::background(Color color) const { return background(View::color(color)); }

View View::background(Shape shape, Color color) const { return background(View::fill(std::move(shape), color)); }

View View::fixedSize(bool horizontal, bool vertical) const { return wrap(*this, FixedSizeNode{horizontal, vertical}); }

View View::clipShape(Shape shape, FillRule rule) const { return wrap(*this, ClipNode{std::move(shape), rule}); }

View View::scaleEffect(double scale) const { return wrap(*this, ScaleNode{scale}); }

// Nesting follows call order: blendMode() called before this lies inside the group, called after
// it applies to the group as a whole.
View View::compositingGroup() const { return wrap(*this, GroupNode{}); }

View View::blendMode(BlendMode mode) const { return wrap(*this, BlendNode{mode}); }

View View::shadow(Color color, double radius, double x, double y) const {
  return wrap(*this, ShadowNode{color, radius, x, y});
}

View View::transformEnvironment(std::function<void(Environment&)> change) const {
  return wrap(*this, EnvironmentNode{std::move(change)});
}

// Like the setters below, it captures its argument by value, because the change runs after this
// call has returned.
View View::font(Font font) const {
  return transformEnvironment([font](Environment& e) { e.font = font; });
}
View View::foregroundColor(Color color) const {
  return transformEnvironment([color](Environment& e) { e.foreground = color; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
  return transformEnvironment([alignment](Environment& e) { e.multilineTextAlignment = alignment; });
}
View View::lineSpacing(double spacing) const {
  return transformEnvironment([spacing](Environment& e) { e.lineSpacing = spacing; });
}
View View::tracking(double tracking) const {
  return transformEnvironment([tracking](Environment& e) { e.tracking = tracking; });
}
View View::textCase(std::optional<TextCase> textCase) const {
  return transformEnvironment([textCase](Environment& e) { e.textCase = textCase; });
}
// nullopt is assigned like any other value, so it lifts a limit inherited from further out rather
// than leaving it alone.
View View::lineLimit(std::optional<int> limit) const {
  return transformEnvironment([limit](Environment& e) { e.lineLimit = limit; });
}
View View::truncationMode(TruncationMode mode) const {
  return transformEnvironment([mode](Environment& e) { e.truncationMode = mode; });
}
View View::minimumScaleFactor(double factor) const {
  return transformEnvironment([factor](Environment& e) { e.minimumScaleFactor = factor; });
}
View View::locale(std::string localeTag) const {
  // The tag is copied out, not moved, so the stored change gives the same result each time it
  // runs.
  return transformEnvironment([tag = std::move(localeTag)](Environment& e) { e.locale = tag; });
}

// Each accessibility modifier fills one field and leaves the others unset, so "not stated" stays
// distinct from a stated value: accessibilityHidden(false) stores false, not nullopt.
View View::accessibilityIdentifier(std::string identifier) const {
  return wrap(*this, AccessibilityNode{std::move(identifier), std::nullopt, std::nullopt, false});
}
View View::accessibilityLabel(std::string label) const {
  return wrap(*this, AccessibilityNode{std::nullopt, std::move(label), std::nullopt, false});
}
View View::accessibilityHidden(bool hidden) const {
  return wrap(*this, AccessibilityNode{std::nullopt, std::nullopt, hidden, false});
}
View View::accessibilityImageTrait() const {
  return wrap(*this, AccessibilityNode{std::nullopt, std::nullopt, std::nullopt, true});
}
View View::mark(ElementMark mark) const { return wrap(*this, MarkNode{std::move(mark)}); }
// To be claimed, the glyph must lie inside the claiming mark, so in a chain publishGlyph() comes
// before mark().
View View::publishGlyph(GlyphMark glyph) const { return wrap(*this, GlyphNode{std::move(glyph)}); }

}  // namespace vesk::platform
