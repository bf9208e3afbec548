#pragma once

// A drawn image: device pixels, 8-bit sRGB with alpha, held as a cairo
// image surface. Cheap to copy (shared, treated as immutable).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

namespace vesk::platform {

struct Pixel {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

class Bitmap {
 public:
  // A transparent bitmap; sides below 1 become 1.
  Bitmap(int width, int height);
  // Adopts a cairo image surface (ARGB32).
  explicit Bitmap(cairo_surface_t* surface);

  int width() const;
  int height() const;
  // Un-premultiplied; coordinates outside give a transparent pixel.
  Pixel pixel(int x, int y) const;
  cairo_surface_t* surface() const { return surface_.get(); }

  // Throws std::runtime_error when the file cannot be written.
  void writePNG(const std::filesystem::path& file) const;
  // Nothing when the file is missing or not a PNG.
  static std::optional<Bitmap> readPNG(const std::filesystem::path& file);

 private:
  std::shared_ptr<cairo_surface_t> surface_;
};

}  // namespace vesk::platform
