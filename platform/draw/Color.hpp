#pragma once

// Colours as views see them: a light and a dark sRGB value with alpha,
// resolved against the appearance only when drawn. A static colour holds
// the same value for both.

namespace vesk::platform {

enum class Appearance { light, dark };

struct RGBA {
  double red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Color {
 public:
  constexpr Color() = default;
  constexpr Color(RGBA light, RGBA dark) : light_(light), dark_(dark) {}

  static constexpr Color srgb(double r, double g, double b, double a = 1) { return Color({r, g, b, a}, {r, g, b, a}); }
  static constexpr Color dynamic(RGBA light, RGBA dark) { return Color(light, dark); }
  static constexpr Color clear() { return srgb(0, 0, 0, 0); }
  static constexpr Color white() { return srgb(1, 1, 1); }
  static constexpr Color black() { return srgb(0, 0, 0); }

  RGBA resolve(Appearance appearance) const { return appearance == Appearance::dark ? dark_ : light_; }
  RGBA light() const { return light_; }
  RGBA dark() const { return dark_; }
  // The same colour with its alpha multiplied by `factor` in both appearances.
  Color opacity(double factor) const {
    Color c = *this;
    c.light_.alpha *= factor;
    c.dark_.alpha *= factor;
    return c;
  }

  friend bool operator==(const Color&, const Color&) = default;

 private:
  RGBA light_;
  RGBA dark_;
};

}  // namespace vesk::platform
