#include "platform/draw/Bitmap.hpp"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vesk::platform {

namespace {

std::shared_ptr<cairo_surface_t> adopt(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, [](cairo_surface_t* s) { cairo_surface_destroy(s); });
}

}  // namespace

Bitmap::Bitmap(int width, int height)
    : surface_(adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height)))) {}

Bitmap::Bitmap(cairo_surface_t* surface) : surface_(adopt(surface)) {}

int Bitmap::width() const { return cairo_image_surface_get_width(surface_.get()); }
int Bitmap::height() const { return cairo_image_surface_get_height(surface_.get()); }

Pixel Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  std::uint32_t argb = 0;
  std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&argb));
  const auto a = static_cast<std::uint8_t>(argb >> 24);
  auto channel = [a](std::uint32_t premultiplied) -> std::uint8_t {
    if (a == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a));
  };
  return {channel(argb >> 16 & 0xff), channel(argb >> 8 & 0xff), channel(argb & 0xff), a};
}

void Bitmap::writePNG(const std::filesystem::path& file) const {
  if (cairo_surface_write_to_png(surface_.get(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write PNG " + file.string());
  }
}

std::optional<Bitmap> Bitmap::readPNG(const std::filesystem::path& file) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                            cairo_image_surface_get_height(surface));
    cairo_t* cr = cairo_create(converted);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    surface = converted;
  }
  return Bitmap(surface);
}

}  // namespace vesk::platform
