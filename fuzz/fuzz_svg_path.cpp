// Path data is the one text the glyphs parse; any input must yield a path,
// and placing that path must not fault either. The cache is left out: it keeps
// every distinct text, which a long run would turn into unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VeskWidgets/SVGPath.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vesk::platform::Path parsed = vesk::SVGPath::parse(text);
  const auto placed = parsed.applying(vesk::platform::AffineTransform::scale(0.7, 0.7));
  (void)placed.boundingBox();
  return 0;
}
