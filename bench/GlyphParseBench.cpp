#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomGlyphShape.hpp"
#include "VeskWidgets/SVGPath.hpp"

namespace {

std::vector<std::string> catalogueTexts() {
  std::vector<std::string> texts;
  const auto collect = [&](const vesk::GlyphShape& shape) {
    if (const auto* data = std::get_if<vesk::GlyphShape::Path>(&shape.geometry)) texts.push_back(data->data);
  };
  for (const auto& [outline, solid] : vesk::SolidGlyph::counterparts()) {
    for (const auto& shape : outline.shapes) collect(shape);
    for (const auto& layer : solid.layers) collect(layer.shape);
  }
  return texts;
}

// Every path data text of the catalogue, parsed without the cache.
void BM_ParseCatalogue(benchmark::State& state) {
  const auto texts = catalogueTexts();
  std::size_t bytes = 0;
  for (const auto& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const auto& text : texts) benchmark::DoNotOptimize(vesk::SVGPath::parse(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ParseCatalogue);

// What a redraw of the bolt costs once its path is cached: lookup and placing.
void BM_PlaceCachedBolt(benchmark::State& state) {
  const vesk::RoomGlyphShape shape{vesk::SolidGlyph::bolt().layers.front().shape, {20, 20}};
  benchmark::DoNotOptimize(shape.path(vesk::platform::Rect(0, 0, 14, 14)));
  for (auto _ : state) benchmark::DoNotOptimize(shape.path(vesk::platform::Rect(0, 0, 14, 14)));
}
BENCHMARK(BM_PlaceCachedBolt);

}  // namespace
