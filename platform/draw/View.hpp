#pragma once

// A view tree of plain values, in the manner of the platform's declarative
// views. A View is an immutable, cheaply copied handle to a node; leaves
// (text, shapes, colours, images) are made by the static functions and
// every modifier returns a new View wrapping the old one. Layout
// (LayoutTree) proposes sizes to the tree and places it; Renderer draws the
// result; ElementReport reads the accessibility and report values back.
//
// An empty view (View() or View::when(false, ...)) stands for an absent
// conditional child: it takes no space, stacks insert no spacing for it, and
// modifiers applied to it leave it empty.

#include <any>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/draw/Color.hpp"
#include "platform/draw/Font.hpp"
#include "platform/draw/Geometry.hpp"
#include "platform/draw/Shape.hpp"
#include "platform/draw/TextLayout.hpp"

typedef struct _RsvgHandle RsvgHandle;

namespace vesk::platform {

class FontLibrary;

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static constexpr Alignment center() { return {}; }
  static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
  static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
  static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
  static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
  static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

// Layout runs left to right: leading is left, trailing is right.
struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

enum class Edge { top, leading, bottom, trailing, horizontal, vertical, all };

enum class TextCase { uppercase };
enum class BlendMode { normal, destinationOut };
enum class ContentMode { fit, fill };

// What views inherit from their ancestors. Text reads the font and the text
// settings; shapes filled or stroked without a colour of their own, and
// text, use the foreground colour.
struct Environment {
  Font font = Font::system(13);
  Color foreground = Color::dynamic({0, 0, 0, 0.85}, {1, 1, 1, 0.85});
  TextAlignment multilineTextAlignment = TextAlignment::leading;
  double lineSpacing = 0;
  double tracking = 0;
  std::optional<TextCase> textCase;
  // Lines beyond the limit are dropped and the last line is cut.
  std::optional<int> lineLimit;
  TruncationMode truncationMode = TruncationMode::tail;
  double minimumScaleFactor = 1;
  // BCP 47 tag; empty for the root locale. Upper-casing follows it.
  std::string locale;

  // Values the application hands down to its own views, one per key type.
  // A key type K names its value type (`using Value = ...`) and gives the
  // value read where none was set (`static Value defaultValue()`).
  template <class Key>
  typename Key::Value value() const {
    if (values_) {
      if (const auto found = values_->find(std::type_index(typeid(Key))); found != values_->end()) {
        return std::any_cast<const typename Key::Value&>(found->second);
      }
    }
    return Key::defaultValue();
  }
  template <class Key>
  void setValue(typename Key::Value value) {
    // Shared between copies until one of them sets a value: every node of a
    // laid-out tree holds a copy of its environment.
    auto values = values_ ? std::make_shared<std::map<std::type_index, std::any>>(*values_)
                          : std::make_shared<std::map<std::type_index, std::any>>();
    (*values)[std::type_index(typeid(Key))] = std::move(value);
    values_ = std::move(values);
  }

 private:
  std::shared_ptr<const std::map<std::type_index, std::any>> values_;
};

// Report values of a named element, gathered by ElementReport in view
// order; nothing of them is drawn.
struct ElementMark {
  std::string name;
  // The view's frame is reported under `name`.
  bool reportsFrame = false;
  // The one glyph published inside this view (and not claimed deeper) is
  // reported under `name`; inner published glyphs never pass this view.
  bool claimsGlyph = false;
  std::optional<Color> foreground;
  std::optional<Color> background;
};

// A glyph drawn by a view, published for the nearest claiming ancestor.
// `value` carries the glyph itself, opaque to this layer.
struct GlyphMark {
  std::string name;
  std::any value;
};

struct FlexibleFrame {
  std::optional<double> minWidth, idealWidth, maxWidth;
  std::optional<double> minHeight, idealHeight, maxHeight;
  Alignment alignment;
};

class View {
 public:
  struct Node;

  View() = default;
  explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  // Leaves and containers.
  static View empty() { return View(); }
  static View when(bool condition, const View& view) { return condition ? view : View(); }
  // Verbatim text; it is never read as markup or looked up as a key.
  static View text(std::string text);
  static View color(Color color);
  // Absent colours use the environment's foreground colour.
  static View fill(Shape shape, std::optional<Color> color = std::nullopt, FillRule rule = FillRule::nonZero);
  static View stroke(Shape shape, std::optional<Color> color, StrokeStyle style);
  // Stroked inside the shape's edge: the shape inset by half the line width.
  static View strokeBorder(Shape shape, std::optional<Color> color, StrokeStyle style);
  // An SVG file drawn through librsvg. Not resizable, it keeps its own size.
  static View image(const std::filesystem::path& svgFile);
  static View vstack(HorizontalAlignment alignment, double spacing, std::vector<View> children);
  static View hstack(VerticalAlignment alignment, double spacing, std::vector<View> children);
  static View zstack(Alignment alignment, std::vector<View> children);
  // Takes the whole proposed size and builds its content for that size,
  // placed at its top-leading corner.
  static View geometryReader(std::function<View(Size)> content);
  // The same, with the fonts the tree is laid out with handed to `content`,
  // so that content built during layout never holds fonts of its own that
  // might be gone by then.
  static View geometryReader(std::function<View(Size, const FontLibrary&)> content);
  // The same, with the environment the reader inherits handed to `content`
  // as well, so that what it builds can follow the values set above it.
  static View geometryReader(std::function<View(Size, const FontLibrary&, const Environment&)> content);

  bool isEmpty() const { return node_ == nullptr; }
  const Node* node() const { return node_.get(); }

  // Images only (no effect on other views).
  View resizable() const;
  View scaledToFill() const;
  View scaledToFit() const;

  // Layout.
  View frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) const;
  View frame(const FlexibleFrame& frame) const;
  View padding(EdgeInsets insets) const;
  View padding(Edge edge, double amount) const;
  View overlay(View overlay, Alignment alignment = {}) const;
  View background(View background, Alignment alignment = {}) const;
  View background(Color color) const;
  View background(Shape shape, Color color) const;
  View fixedSize(bool horizontal, bool vertical) const;

  // Drawing; none changes layout.
  View clipShape(Shape shape, FillRule rule = FillRule::nonZero) const;
  // Scales the drawing about the view's centre; the reported frames of the
  // views inside follow the scale.
  View scaleEffect(double scale) const;
  // Draws the content into an offscreen group composited as one layer, so
  // blend modes inside act on the group only.
  View compositingGroup() const;
  View blendMode(BlendMode mode) const;
  // A drop shadow of the content's coverage, a Gaussian blur whose standard
  // deviation is `radius`, offset by (x, y).
  View shadow(Color color, double radius, double x = 0, double y = 0) const;

  // Environment, inherited by everything inside.
  View font(Font font) const;
  View foregroundColor(Color color) const;
  View multilineTextAlignment(TextAlignment alignment) const;
  View lineSpacing(double spacing) const;
  View tracking(double tracking) const;
  View textCase(std::optional<TextCase> textCase) const;
  View lineLimit(std::optional<int> limit) const;
  View truncationMode(TruncationMode mode) const;
  View minimumScaleFactor(double factor) const;
  View locale(std::string localeTag) const;
  View transformEnvironment(std::function<void(Environment&)> change) const;
  // Sets the application's value under `Key` for everything inside.
  template <class Key>
  View environmentValue(typename Key::Value value) const {
    return transformEnvironment([value = std::move(value)](Environment& e) { e.setValue<Key>(value); });
  }

  // Accessibility and report values (not drawn).
  View accessibilityIdentifier(std::string identifier) const;
  View accessibilityLabel(std::string label) const;
  View accessibilityHidden(bool hidden) const;
  // Adds the image trait: the view reads as one picture.
  View accessibilityImageTrait() const;
  View mark(ElementMark mark) const;
  View publishGlyph(GlyphMark glyph) const;

 private:
  std::shared_ptr<const Node> node_;
};

struct ShapeLeaf {
  enum class Mode { fill, stroke };
  Shape shape;
  Mode mode = Mode::fill;
  std::optional<Color> color;
  FillRule rule = FillRule::nonZero;
  StrokeStyle style;
};
struct EmptyLeaf {};
struct ColorLeaf {
  Color color;
};
struct TextLeaf {
  std::string text;
};
struct ImageLeaf {
  std::shared_ptr<RsvgHandle> svg;  // null when the file could not be read
  Size intrinsicSize;
  bool resizable = false;
  std::optional<ContentMode> contentMode;
};
struct StackNode {
  bool vertical = true;
  HorizontalAlignment horizontal = HorizontalAlignment::center;  // vertical stacks
  VerticalAlignment verticalAlignment = VerticalAlignment::center;  // horizontal stacks
  double spacing = 0;
};
struct ZStackNode {
  Alignment alignment;
};
struct GeometryReaderNode {
  std::function<View(Size, const FontLibrary&, const Environment&)> content;
};
struct FrameNode {
  std::optional<double> width, height;
  Alignment alignment;
};
struct FlexFrameNode {
  FlexibleFrame frame;
};
struct PaddingNode {
  EdgeInsets insets;
};
// children: base, then the overlay or background.
struct OverlayNode {
  Alignment alignment;
  bool behind = false;
};
struct FixedSizeNode {
  bool horizontal = false, vertical = false;
};
struct ClipNode {
  Shape shape;
  FillRule rule = FillRule::nonZero;
};
struct ScaleNode {
  double scale = 1;
};
struct GroupNode {};
struct BlendNode {
  BlendMode mode = BlendMode::normal;
};
struct ShadowNode {
  Color color;
  double radius = 0, x = 0, y = 0;
};
struct EnvironmentNode {
  std::function<void(Environment&)> change;
};
struct AccessibilityNode {
  std::optional<std::string> identifier;
  std::optional<std::string> label;
  std::optional<bool> hidden;
  bool imageTrait = false;
};
struct MarkNode {
  ElementMark mark;
};
struct GlyphNode {
  GlyphMark glyph;
};

struct View::Node {
  using Kind = std::variant<EmptyLeaf, ColorLeaf, ShapeLeaf, TextLeaf, ImageLeaf, StackNode, ZStackNode,
                            GeometryReaderNode, FrameNode, FlexFrameNode, PaddingNode, OverlayNode, FixedSizeNode,
                            ClipNode, ScaleNode, GroupNode, BlendNode, ShadowNode, EnvironmentNode,
                            AccessibilityNode, MarkNode, GlyphNode>;
  Kind kind;
  // Containers: their non-empty children in order; modifiers: the modified
  // view, and for overlays and backgrounds the added view second.
  std::vector<View> children;
};

}  // namespace vesk::platform
