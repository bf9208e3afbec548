#pragma once

// The render pass: draws a laid-out tree with cairo, in the light or dark
// appearance, at any scale (device pixels per point). Antialiasing is on;
// colours are sRGB and blending is non-linear, as on the platform.

#include "platform/draw/Bitmap.hpp"
#include "platform/draw/Color.hpp"
#include "platform/draw/LayoutTree.hpp"

typedef struct _cairo cairo_t;

namespace vesk::platform {

struct RenderOptions {
  Appearance appearance = Appearance::light;
  double scale = 1;
};

// A transparent bitmap of the tree's size × scale (rounded up), with the
// tree drawn from its origin.
Bitmap render(const LayoutTree& tree, const RenderOptions& options);

// Draws the tree into `cr` in the context's current user space (points).
void draw(const LayoutTree& tree, cairo_t* cr, Appearance appearance);

}  // namespace vesk::platform
