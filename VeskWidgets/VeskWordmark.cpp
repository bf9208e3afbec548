/*
 * Fills the wordmark outline in a frame derived from the height alone and labels it as an image
 * for accessibility.
 */
#include "VeskWidgets/VeskWordmark.hpp"

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskWidgets/WordmarkShape.hpp"

namespace vesk {

using platform::View;

// The width follows the design rectangle's aspect: a height of 18 gives 18 × 644 / 72 = 161.
double VeskWordmark::width() const { return height * (WordmarkShape::designRect.size.width / WordmarkShape::designRect.size.height); }

View VeskWordmark::body(const platform::Bundle& bundle) const {
  const platform::Shape outline =
      platform::Shape::custom([](platform::Rect rect) { return WordmarkShape{}.path(rect); });
  return View::fill(outline, std::nullopt, platform::FillRule::evenOdd)
      .frame(width(), height)
      .accessibilityLabel(localized(VeskStringKey::app_name, bundle))
      .accessibilityImageTrait();
}

}  // namespace vesk
