#include "platform/draw/ElementReport.hpp"

#include <utility>

namespace vesk::platform {

namespace {

using Node = LayoutTree::Node;

class Collector {
 public:
  explicit Collector(ElementReport& report) : report_(report) { pending_.emplace_back(); }

  // `label` and `image` are set by the modifiers around this view.
  void visit(const Node& n, std::optional<std::string> label, bool hidden, bool image = false) {
    const View::Node::Kind& kind = n.view->kind;
    std::optional<std::size_t> accessibilityIndex;
    if (const auto* a = std::get_if<AccessibilityNode>(&kind)) {
      if (a->label) label = a->label;
      if (a->hidden) hidden = *a->hidden;
      image = image || a->imageTrait;
      if (a->identifier) {
        accessibilityIndex = report_.accessibility.size();
        report_.accessibility.push_back(
            {*a->identifier, label ? label : innerLabel(n), hidden || innerHidden(n), n.drawnFrame(),
             image || innerImageTrait(n)});
      }
    }
    const auto* mark = std::get_if<MarkNode>(&kind);
    const bool claims = mark != nullptr && mark->mark.claimsGlyph;
    if (claims) pending_.emplace_back();

    const bool modifier = n.children.size() == 1 && !isContainer(kind);
    for (const Node& c : n.children) visit(c, modifier ? label : std::nullopt, hidden, modifier && image);

    if (const auto* glyph = std::get_if<GlyphNode>(&kind)) pending_.back().push_back(glyph->glyph);
    if (mark != nullptr) {
      const ElementMark& m = mark->mark;
      if (m.reportsFrame) report_.frames[m.name] = n.drawnFrame();
      if (m.foreground) report_.foreground.insert_or_assign(m.name, *m.foreground);
      if (m.background) report_.background.insert_or_assign(m.name, *m.background);
      if (claims) {
        if (pending_.back().size() == 1) report_.glyphs.insert_or_assign(m.name, pending_.back().front());
        pending_.pop_back();
      }
    }
  }

  void finish() { report_.unclaimedGlyphs = std::move(pending_.front()); }

 private:
  static bool isContainer(const View::Node::Kind& kind) {
    return std::holds_alternative<StackNode>(kind) || std::holds_alternative<ZStackNode>(kind) ||
           std::holds_alternative<OverlayNode>(kind) || std::holds_alternative<GeometryReaderNode>(kind);
  }

  // A label set by a modifier inside this one, on the same view.
  static std::optional<std::string> innerLabel(const Node& n) {
    const Node* at = &n;
    while (at->children.size() == 1 && !isContainer(at->view->kind)) {
      at = &at->children.front();
      if (const auto* a = std::get_if<AccessibilityNode>(&at->view->kind); a != nullptr && a->label) return a->label;
    }
    return std::nullopt;
  }

  static bool innerImageTrait(const Node& n) {
    return innerFlag(n, [](const AccessibilityNode& a) { return a.imageTrait; });
  }

  // Hidden by a modifier inside this one, on the same view (an element hides
  // itself whichever side of its identifier the modifier sits).
  static bool innerHidden(const Node& n) {
    return innerFlag(n, [](const AccessibilityNode& a) { return a.hidden.value_or(false); });
  }

  template <class Test>
  static bool innerFlag(const Node& n, Test test) {
    const Node* at = &n;
    while (at->children.size() == 1 && !isContainer(at->view->kind)) {
      at = &at->children.front();
      if (const auto* a = std::get_if<AccessibilityNode>(&at->view->kind); a != nullptr && test(*a)) return true;
    }
    return false;
  }

  ElementReport& report_;
  std::vector<std::vector<GlyphMark>> pending_;
};

}  // namespace

ElementReport ElementReport::collect(const LayoutTree& tree) {
  ElementReport report;
  if (tree.root() == nullptr) return report;
  Collector collector(report);
  collector.visit(*tree.root(), std::nullopt, false);
  collector.finish();
  return report;
}

}  // namespace vesk::platform
