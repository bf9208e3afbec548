#pragma once

// Colours as views see them, resolved against the appearance only when
// drawn. A plain colour is a light and a dark sRGB value with alpha (a static
// colour holds the same value for both). A provided colour asks a shared,
// immutable provider function each time it is resolved, so it can follow
// process state (a theme) as well as the appearance.

#include <functional>
#include <memory>

namespace vesk::platform {

enum class Appearance { light, dark };

struct RGBA {
  double red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Color {
 public:
  using Provider = std::function<RGBA(Appearance)>;

  Color() = default;
  Color(RGBA light, RGBA dark) : light_(light), dark_(dark) {}

  static Color srgb(double r, double g, double b, double a = 1) { return Color({r, g, b, a}, {r, g, b, a}); }
  static Color dynamic(RGBA light, RGBA dark) { return Color(light, dark); }
  // The provider is shared by every copy; two provided colours are equal
  // when they share the provider object and their opacity factor.
  static Color provided(std::shared_ptr<const Provider> provider) {
    Color c;
    c.provider_ = std::move(provider);
    return c;
  }
  static Color clear() { return srgb(0, 0, 0, 0); }
  static Color white() { return srgb(1, 1, 1); }
  static Color black() { return srgb(0, 0, 0); }

  RGBA resolve(Appearance appearance) const {
    if (provider_) {
      RGBA value = (*provider_)(appearance);
      value.alpha *= alphaFactor_;
      return value;
    }
    return appearance == Appearance::dark ? dark_ : light_;
  }
  RGBA light() const { return resolve(Appearance::light); }
  RGBA dark() const { return resolve(Appearance::dark); }
  bool isProvided() const { return provider_ != nullptr; }
  // The same colour with its alpha multiplied by `factor` in both appearances.
  Color opacity(double factor) const {
    Color c = *this;
    c.light_.alpha *= factor;
    c.dark_.alpha *= factor;
    c.alphaFactor_ *= factor;
    return c;
  }

  friend bool operator==(const Color& a, const Color& b) {
    if (a.provider_ || b.provider_) return a.provider_ == b.provider_ && a.alphaFactor_ == b.alphaFactor_;
    return a.light_ == b.light_ && a.dark_ == b.dark_;
  }

 private:
  RGBA light_;
  RGBA dark_;
  std::shared_ptr<const Provider> provider_;
  double alphaFactor_ = 1;
};

}  // namespace vesk::platform
