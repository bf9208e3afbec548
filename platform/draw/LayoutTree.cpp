/*
 * Turns a view tree into a tree of placed nodes: build copies the structure and settles
 * environments and shown text, then Engine sizes and places from the root down. size says how
 * large a node is for a proposal; place fixes its frame and asks size again, getting cached
 * answers. Results and caches live in the nodes, not in the engine. A child must be placed with
 * the proposal it was sized with, so the computeSize and place cases of a node kind have to change
 * together. A geometry reader's content is built later, during place, once the reader's size is
 * known.
 */
#include "platform/draw/LayoutTree.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/Text.hpp"

#include "platform/core/Overloaded.hpp"

namespace vesk::platform {

namespace {

using Node = LayoutTree::Node;

// The share of the spare space that goes before the child: 0, 0.5 or 1.
double factor(HorizontalAlignment a) {
  return a == HorizontalAlignment::leading ? 0 : a == HorizontalAlignment::center ? 0.5 : 1;
}
double factor(VerticalAlignment a) { return a == VerticalAlignment::top ? 0 : a == VerticalAlignment::center ? 0.5 : 1; }

// A child larger than its container has negative spare space and overflows: a width of 140 centred
// in 100 starts 20 before the container's edge.
Point aligned(Point origin, Size container, Size child, Alignment alignment) {
  return {origin.x + (container.width - child.width) * factor(alignment.horizontal),
          origin.y + (container.height - child.height) * factor(alignment.vertical)};
}

// An absent proposal stays absent, so the child is still asked for its ideal size. A present one
// stops at zero: 10 less insets of 16 gives 0, not -6.
std::optional<double> reduced(std::optional<double> proposal, double amount) {
  if (!proposal) return proposal;
  return std::max(0.0, *proposal - amount);
}

// Works parent first: a node copies the inherited environment, applies its own change and only
// then builds its children, so a change reaches the whole subtree and leaves siblings alone. The
// node keeps a raw pointer into the view, which therefore has to outlive the result.
Node build(const View& view, const Environment& inherited) {
  Node node;
  node.view = view.node();
  node.environment = inherited;
  if (const auto* change = std::get_if<EnvironmentNode>(&view.node()->kind)) {
    if (change->change) change->change(node.environment);
  }
  if (const auto* text = std::get_if<TextLeaf>(&view.node()->kind)) {
    // Done after the environment change above, so the case and locale are this node's final ones,
    // and measuring and drawing share one string.
    node.shownText = node.environment.textCase == TextCase::uppercase
                         ? text::uppercased(text->text, node.environment.locale)
                         : text->text;
  }
  node.children.reserve(view.node()->children.size());
  for (const View& child : view.node()->children) node.children.push_back(build(child, node.environment));
  return node;
}

// One axis of a flexible frame; an absent bound leaves that side open.
struct FlexDimension {
  std::optional<double> min, ideal, max;
};

// Applies the maximum before the minimum, so the minimum wins if the two conflict. With neither a
// proposal nor an ideal the result is absent, and the child picks its ideal size.
std::optional<double> flexProposal(std::optional<double> proposal, const FlexDimension& d) {
  if (!proposal) return d.ideal;
  double v = *proposal;
  if (d.max) v = std::min(v, *d.max);
  if (d.min) v = std::max(v, *d.min);
  return v;
}

// The frame's size on one axis. Given a proposal, a minimum lets the frame shrink below its child
// towards the proposal, and a maximum lets it grow past the child towards it. With min 50, max 200
// and a child of 80, a proposal of 120 gives 120 and one of 30 gives 50. With no bounds the
// child's size passes through.
double flexResult(std::optional<double> proposal, double child, const FlexDimension& d) {
  if (!proposal) proposal = d.ideal;
  double r = child;
  if (proposal) {
    if (d.min) r = std::max(*d.min, std::min(r, *proposal));
    if (d.max) r = std::min(*d.max, std::max(r, *proposal));
  } else {
    // Nothing proposed and no ideal: the child's own size counts, merely held within the bounds.
    if (d.max) r = std::min(r, *d.max);
    if (d.min) r = std::max(r, *d.min);
  }
  return r;
}

FlexDimension widthOf(const FlexibleFrame& f) { return {f.minWidth, f.idealWidth, f.maxWidth}; }
FlexDimension heightOf(const FlexibleFrame& f) { return {f.minHeight, f.idealHeight, f.maxHeight}; }

class Engine {
 public:
  explicit Engine(const FontLibrary& fonts) : fonts_(fonts) {}

  // Remembers one size per proposal, because stacks probe a child several times and place asks
  // again; without this, nested stacks would repeat the whole measurement at every level. A
  // remembered size is not refreshed, so a node's environment and text must be settled before the
  // first call.
  Size size(Node& n, ProposedSize p) {
    for (const auto& [proposal, size] : n.sizes) {
      if (proposal == p) return size;
    }
    const Size s = computeSize(n, p);
    n.sizes.emplace_back(p, s);
    return s;
  }

  // The frame and transform are stored before the visit because the stack and scale cases read
  // n.frame back. The frame stays in unscaled coordinates; t carries the scale effects for drawing
  // and has no influence on sizes.
  void place(Node& n, Point origin, ProposedSize p, const AffineTransform& t) {
    const Size s = size(n, p);
    n.frame = Rect(origin, s);
    n.transform = t;
    // The cases that name a type win over the generic one at the end, which takes the remaining
    // kinds. The text case asks for the proposal just sized, so it gets the very layout that was
    // measured.
    std::visit(Overloaded{
                   [&](const TextLeaf&) { n.text = textLayout(n, p); },
                   [&](const StackNode& stack) { placeStack(n, stack, p, t); },
                   [&](const ZStackNode& z) {
                     // Children get the stack's own proposal, not its resulting size, just as
                     // computeSize measured them.
                     for (Node& c : n.children) place(c, aligned(origin, s, size(c, p), z.alignment), p, t);
                   },
                   [&](const GeometryReaderNode& reader) {
                     if (!reader.content) return;
                     // The content may depend on the reader's size, so it is made here and not in
                     // build. It is stored in builtContent before its nodes are built, because
                     // they point into it. Clearing the children means that placing again replaces
                     // the old content instead of adding to it.
                     n.builtContent = reader.content(s, fonts_, n.environment);
                     n.children.clear();
                     if (n.builtContent.isEmpty()) return;
                     n.children.push_back(build(n.builtContent, n.environment));
                     place(n.children.front(), origin, {s.width, s.height}, t);
                   },
                   [&](const FrameNode& f) {
                     // A fixed dimension replaces the proposal; an open one passes it through.
                     const ProposedSize cp{f.width ? f.width : p.width, f.height ? f.height : p.height};
                     Node& c = n.children.front();
                     place(c, aligned(origin, s, size(c, cp), f.alignment), cp, t);
                   },
                   [&](const FlexFrameNode& f) {
                     const ProposedSize cp{flexProposal(p.width, widthOf(f.frame)),
                                           flexProposal(p.height, heightOf(f.frame))};
                     Node& c = n.children.front();
                     place(c, aligned(origin, s, size(c, cp), f.frame.alignment), cp, t);
                   },
                   [&](const PaddingNode& pad) {
                     const EdgeInsets& i = pad.insets;
                     const ProposedSize cp{reduced(p.width, i.leading + i.trailing), reduced(p.height, i.top + i.bottom)};
                     place(n.children.front(), {origin.x + i.leading, origin.y + i.top}, cp, t);
                   },
                   [&](const OverlayNode& o) {
                     // The first child decides the size. The second is then offered that size and
                     // may overflow it without changing the frame.
                     place(n.children[0], origin, p, t);
                     const ProposedSize op{s.width, s.height};
                     place(n.children[1], aligned(origin, s, size(n.children[1], op), o.alignment), op, t);
                   },
                   [&](const FixedSizeNode& f) {
                     const ProposedSize cp{f.horizontal ? std::nullopt : p.width, f.vertical ? std::nullopt : p.height};
                     place(n.children.front(), origin, cp, t);
                   },
                   [&](const ScaleNode& scale) {
                     // Scales about the frame's centre: move the centre to zero, scale, move back,
                     // then apply the ancestors' transform. For a 100 by 40 frame at the origin
                     // and a scale of 0.5, the corner (0, 0) goes to (-50, -20), then (-25, -10),
                     // and ends at (25, 10). The child is laid out as if unscaled.
                     const double cx = n.frame.midX(), cy = n.frame.midY();
                     const AffineTransform about = AffineTransform::translation(-cx, -cy)
                                                       .concatenating(AffineTransform::scale(scale.scale, scale.scale))
                                                       .concatenating(AffineTransform::translation(cx, cy));
                     place(n.children.front(), origin, p, about.concatenating(t));
                   },
                   [&](const auto&) {
                     for (Node& c : n.children) place(c, origin, p, t);
                   },
               },
               n.view->kind);
  }

 private:
  // Proposals and sizes are in child order, whatever order the children were measured in.
  struct StackPlan {
    std::vector<ProposedSize> proposals;
    std::vector<Size> sizes;
    Size size;
  };

  // The setter is made on first use from the node's environment and shown text, and later
  // proposals reuse it. Layouts are shared with the cache, so asking twice for one proposal gives
  // the same object.
  std::shared_ptr<TextLayout> textLayout(Node& n, ProposedSize p) {
    for (const auto& [proposal, layout] : n.texts) {
      if (proposal == p) return layout;
    }
    if (!n.textSetter) {
      const Environment& e = n.environment;
      TextStyle style;
      style.font = e.font;
      style.lineSpacing = e.lineSpacing;
      style.tracking = e.tracking;
      style.alignment = e.multilineTextAlignment;
      style.lineLimit = e.lineLimit;
      style.truncationMode = e.truncationMode;
      style.minimumScaleFactor = e.minimumScaleFactor;
      n.textSetter = std::make_shared<TextSetter>(fonts_, n.shownText, style);
    }
    auto layout = std::make_shared<TextLayout>(n.textSetter->layout(p));
    n.texts.emplace_back(p, layout);
    return layout;
  }

  // Main is the axis along which the children follow one another, cross the other one; these
  // helpers let one algorithm serve both directions.
  static double mainOf(const StackNode& s, Size size) { return s.vertical ? size.height : size.width; }
  static double crossOf(const StackNode& s, Size size) { return s.vertical ? size.width : size.height; }
  static ProposedSize withMain(const StackNode& s, ProposedSize p, std::optional<double> main) {
    if (s.vertical) p.height = main;
    else p.width = main;
    return p;
  }

  // Shares out the main axis, least flexible child first, so space that a rigid child leaves
  // unused goes to those after it. With 100 offered, spacing 10, a child fixed at 20 and a colour,
  // 90 remain: the fixed child is offered 45 and takes 20, then the colour is offered 70 and takes
  // it, for a total of 100.
  StackPlan planStack(Node& n, const StackNode& stack, ProposedSize p) {
    StackPlan plan;
    const std::size_t count = n.children.size();
    plan.proposals.resize(count);
    plan.sizes.resize(count);
    // Must come before count - 1, which would wrap around for an unsigned zero.
    if (count == 0) return plan;
    const double spacing = stack.spacing * static_cast<double>(count - 1);
    const std::optional<double> main = stack.vertical ? p.height : p.width;
    // There is no length to divide, so the children choose their ideal main size under the stack's
    // cross proposal.
    if (!main) {
      for (std::size_t i = 0; i < count; ++i) {
        plan.proposals[i] = withMain(stack, p, std::nullopt);
        plan.sizes[i] = size(n.children[i], plan.proposals[i]);
      }
    } else {
      std::vector<double> flexibility(count);
      for (std::size_t i = 0; i < count; ++i) {
        // Flexibility is the gap between the sizes at an unlimited and at a zero offer.
        const double most = mainOf(stack, size(n.children[i], withMain(stack, p, infinity)));
        const double least = mainOf(stack, size(n.children[i], withMain(stack, p, 0.0)));
        const double f = most - least;
        // Infinity minus infinity is NaN, which would break the ordering the sort relies on; such
        // a child counts as the most flexible.
        flexibility[i] = std::isnan(f) ? infinity : f;
      }
      std::vector<std::size_t> order(count);
      std::iota(order.begin(), order.end(), 0);
      // Stable, so equally flexible children are served in their own order.
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
      double remaining = *main - spacing;
      std::size_t left = count;
      for (std::size_t i : order) {
        // A child may take more than its offer and drive the remainder below zero; the next ones
        // are then offered 0, and the stack can end up longer than proposed.
        const double offer = std::max(0.0, remaining / static_cast<double>(left));
        plan.proposals[i] = withMain(stack, p, offer);
        plan.sizes[i] = size(n.children[i], plan.proposals[i]);
        remaining -= mainOf(stack, plan.sizes[i]);
        --left;
      }
    }
    double total = spacing, cross = 0;
    for (const Size& s : plan.sizes) {
      total += mainOf(stack, s);
      cross = std::max(cross, crossOf(stack, s));
    }
    plan.size = stack.vertical ? Size{cross, total} : Size{total, cross};
    return plan;
  }

  // Repeats the plan from sizes already cached, then places the children in view order, each with
  // its planned proposal, so that the frames match the sizes used to advance the position.
  void placeStack(Node& n, const StackNode& stack, ProposedSize p, const AffineTransform& t) {
    const StackPlan plan = planStack(n, stack, p);
    const double crossSize = crossOf(stack, n.frame.size);
    double position = stack.vertical ? n.frame.origin.y : n.frame.origin.x;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      const Size& s = plan.sizes[i];
      Point origin;
      if (stack.vertical) {
        origin = {n.frame.origin.x + (crossSize - s.width) * factor(stack.horizontal), position};
      } else {
        origin = {position, n.frame.origin.y + (crossSize - s.height) * factor(stack.verticalAlignment)};
      }
      place(n.children[i], origin, plan.proposals[i], t);
      position += mainOf(stack, s) + stack.spacing;
    }
  }

  // A resizable image with a content mode keeps its proportions. A 200 by 100 image offered 100 by
  // 100 has factors 0.5 and 1: fill takes 1 and stays 200 by 100, overflowing, while the other
  // mode takes 0.5 and gives 100 by 50.
  Size imageSize(const ImageLeaf& image, ProposedSize p) {
    const Size intrinsic = image.intrinsicSize;
    if (!image.resizable) return intrinsic;
    // Without a content mode the image stretches to the proposal. An intrinsic size with no area
    // takes the same route, which keeps zero out of the divisions below.
    if (!image.contentMode || intrinsic.width <= 0 || intrinsic.height <= 0) {
      return {p.width.value_or(intrinsic.width), p.height.value_or(intrinsic.height)};
    }
    if (!p.width && !p.height) return intrinsic;
    double scale = 0;
    if (p.width && p.height) {
      const double sx = *p.width / intrinsic.width, sy = *p.height / intrinsic.height;
      scale = *image.contentMode == ContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
    } else if (p.width) {
      scale = *p.width / intrinsic.width;
    } else {
      scale = *p.height / intrinsic.height;
    }
    return {intrinsic.width * scale, intrinsic.height * scale};
  }

  Size computeSize(Node& n, ProposedSize p) {
    // Colours, shapes and geometry readers take what they are offered, or 10 where nothing is
    // proposed. An infinite probe thus makes them infinitely flexible in a stack.
    const Size unspecified{p.width.value_or(10), p.height.value_or(10)};
    return std::visit(
        Overloaded{
            [&](const EmptyLeaf&) { return Size{}; },
            [&](const ColorLeaf&) { return unspecified; },
            [&](const ShapeLeaf&) { return unspecified; },
            [&](const GeometryReaderNode&) { return unspecified; },
            [&](const TextLeaf&) { return textLayout(n, p)->size(); },
            [&](const ImageLeaf& image) { return imageSize(image, p); },
            [&](const StackNode& stack) { return planStack(n, stack, p).size; },
            [&](const ZStackNode&) {
              Size s;
              for (Node& c : n.children) {
                const Size cs = size(c, p);
                s = {std::max(s.width, cs.width), std::max(s.height, cs.height)};
              }
              return s;
            },
            [&](const FrameNode& f) {
              // With both dimensions fixed the child cannot change the result, so it is not
              // measured here.
              if (f.width && f.height) return Size{*f.width, *f.height};
              const Size cs = size(n.children.front(), {f.width ? f.width : p.width, f.height ? f.height : p.height});
              return Size{f.width.value_or(cs.width), f.height.value_or(cs.height)};
            },
            [&](const FlexFrameNode& f) {
              const FlexDimension w = widthOf(f.frame), h = heightOf(f.frame);
              const Size cs = size(n.children.front(), {flexProposal(p.width, w), flexProposal(p.height, h)});
              // The child was measured with the bounded proposal, but the frame's own size follows
              // from the original one.
              return Size{flexResult(p.width, cs.width, w), flexResult(p.height, cs.height, h)};
            },
            [&](const PaddingNode& pad) {
              const EdgeInsets& i = pad.insets;
              const Size cs = size(n.children.front(),
                                   {reduced(p.width, i.leading + i.trailing), reduced(p.height, i.top + i.bottom)});
              return Size{cs.width + i.leading + i.trailing, cs.height + i.top + i.bottom};
            },
            [&](const OverlayNode&) { return size(n.children.front(), p); },
            [&](const FixedSizeNode& f) {
              // Dropping the proposal on a fixed axis makes the child answer with its ideal size
              // there, even if that exceeds the parent's offer.
              return size(n.children.front(),
                          {f.horizontal ? std::nullopt : p.width, f.vertical ? std::nullopt : p.height});
            },
            [&](const auto&) { return n.children.empty() ? Size{} : size(n.children.front(), p); },
        },
        n.view->kind);
  }

  const FontLibrary& fonts_;
};

}  // namespace

// Mapping two opposite corners is enough because place combines only scales and translations,
// which keep edges parallel to the axes. The minimum and absolute value keep the result upright if
// a negative scale swaps the corners.
Rect LayoutTree::Node::drawnFrame() const {
  const Point a = transform.apply(frame.origin);
  const Point b = transform.apply({frame.origin.x + frame.size.width, frame.origin.y + frame.size.height});
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

LayoutTree LayoutTree::make(const View& view, ProposedSize proposal, const FontLibrary& fonts,
                            const Environment& environment) {
  LayoutTree tree;
  tree.fonts_ = &fonts;
  tree.view_ = view;
  // An empty view leaves the root null and does not reach build, which reads through view.node().
  if (view.isEmpty()) return tree;
  tree.root_ = std::make_unique<Node>(build(view, environment));
  Engine engine(fonts);
  engine.place(*tree.root_, {0, 0}, proposal, AffineTransform::identity());
  return tree;
}

}  // namespace vesk::platform
