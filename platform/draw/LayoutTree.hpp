#pragma once

// The layout pass. A parent proposes a size (each dimension may be absent,
// asking for the ideal size) and the child chooses its own; the parent then
// places the child by its alignment. Stacks size their less flexible
// children first and share what is left among the more flexible ones.
// Frames are in the root's coordinates with y growing downwards; content
// that overflows its frame keeps its size and is drawn unless clipped.
// Nothing is snapped to device pixels.

#include <memory>
#include <utility>
#include <vector>

#include "platform/draw/FontLibrary.hpp"
#include "platform/draw/TextLayout.hpp"
#include "platform/draw/View.hpp"

namespace vesk::platform {

class LayoutTree {
 public:
  struct Node {
    const View::Node* view = nullptr;
    Environment environment;
    // Where layout put the view, before any scale effect.
    Rect frame;
    // Maps this view's layout coordinates to where it is drawn in the root
    // (the scale effects of its ancestors).
    AffineTransform transform;
    // Text leaves: the set text at the final proposal, and the shown text
    // (after upper-casing).
    std::shared_ptr<TextLayout> text;
    std::string shownText;
    std::vector<Node> children;

    // The frame as drawn: `frame` through `transform`.
    Rect drawnFrame() const;

    // Layout caches, per proposal. A text leaf is set once, on first need,
    // and measured and drawn from that one setting.
    std::vector<std::pair<ProposedSize, Size>> sizes;
    std::vector<std::pair<ProposedSize, std::shared_ptr<TextLayout>>> texts;
    std::shared_ptr<TextSetter> textSetter;
    View builtContent;  // a geometry reader's content, kept alive here
  };

  // Proposes `proposal` to the view and places it with its top-leading
  // corner at the origin. `fonts` must outlive the tree.
  static LayoutTree make(const View& view, ProposedSize proposal, const FontLibrary& fonts,
                         const Environment& environment = {});

  // Null for an empty view.
  const Node* root() const { return root_.get(); }
  Size size() const { return root_ ? root_->frame.size : Size{}; }
  const FontLibrary& fonts() const { return *fonts_; }

 private:
  View view_;  // owns the nodes the tree points into
  std::unique_ptr<Node> root_;
  const FontLibrary* fonts_ = nullptr;
};

}  // namespace vesk::platform
