#pragma once

// The vector data of one mark of a glyph: SVG path data, a circle or a
// rounded rectangle, drawn as a stroke or filled. Values are plain and
// immutable once built; all numbers are in the glyph's view-box units.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vesk {

struct GlyphStroke {
  enum class Cap { butt, round, square };
  enum class Join { miter, round, bevel };

  double width = 1;
  Cap cap = Cap::round;
  Join join = Join::round;
  // Dash and gap lengths in view-box units; empty draws a solid line.
  std::vector<double> dash;

  // The catalogue's usual stroke: round caps and round joins.
  static GlyphStroke rounded(double width) { return {width, Cap::round, Join::round, {}}; }

  friend bool operator==(const GlyphStroke&, const GlyphStroke&) = default;
};

struct GlyphShape {
  struct Path {
    std::string data;
    friend bool operator==(const Path&, const Path&) = default;
  };
  struct Circle {
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
    friend bool operator==(const Circle&, const Circle&) = default;
  };
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double cornerRadius = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
  };

  std::variant<Path, Circle, Rect> geometry;
  std::optional<GlyphStroke> stroke;
  // 0xRRGGBB, drawn opaque in sRGB; the top byte is ignored when drawing.
  std::optional<std::uint32_t> fill;

  static GlyphShape path(std::string data, std::optional<GlyphStroke> stroke = std::nullopt,
                         std::optional<std::uint32_t> fill = std::nullopt) {
    return {Path{std::move(data)}, std::move(stroke), fill};
  }
  static GlyphShape circle(double centerX, double centerY, double radius,
                           std::optional<GlyphStroke> stroke = std::nullopt,
                           std::optional<std::uint32_t> fill = std::nullopt) {
    return {Circle{centerX, centerY, radius}, std::move(stroke), fill};
  }
  static GlyphShape rect(double x, double y, double width, double height, double cornerRadius,
                         std::optional<GlyphStroke> stroke = std::nullopt,
                         std::optional<std::uint32_t> fill = std::nullopt) {
    return {Rect{x, y, width, height, cornerRadius}, std::move(stroke), fill};
  }

  friend bool operator==(const GlyphShape&, const GlyphShape&) = default;
};

}  // namespace vesk
