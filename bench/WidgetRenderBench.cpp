// One timeline request as the host makes it, drawn to a PNG in the medium
// family: provider, room layout, render and encoding.

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "VeskWidgets/VeskWidgets.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/draw/Renderer.hpp"

namespace {

using namespace vesk;

// Times the path from a timeline request to a written PNG. Fonts and the widget are loaded once
// before the loop, so their cost stays out of the figures. Every iteration overwrites the same
// temporary file, which is removed after the last. A VESK_BUNDLE already in the environment wins
// over the built-in folder.
void BM_TimelineMediumToPNG(benchmark::State& state) {
  ::setenv("VESK_BUNDLE", VESK_BUNDLE_DIR, 0);
  ::setenv("VESK_UIWALK", "1", 1);
  platform::MainQueue::shared();
  const std::filesystem::path bundle = std::getenv("VESK_BUNDLE");
  const platform::FontLibrary fonts({bundle / "Fonts"});
  const VeskStatusWidget widget = VeskWidgetsBundle().body().front();
  const auto out = std::filesystem::temp_directory_path() / "vesk-bench-medium.png";
  for (auto _ : state) {
    std::optional<VeskWidgetEntry> entry;
    // The entry is dereferenced right after this call, so the provider must answer before
    // returning, with at least one entry in its timeline.
    widget.provider().getTimeline({platform::WidgetFamily::systemMedium, {338, 158}, false},
                                  [&entry](platform::Timeline<VeskWidgetEntry> t) { entry = t.entries.front(); });
    const auto view = VeskStatusWidget::content(platform::WidgetFamily::systemMedium, *entry).frame(338, 158);
    const auto tree = platform::LayoutTree::make(view, {338, 158}, fonts);
    platform::render(tree, {platform::Appearance::light, 2}).writePNG(out);
  }
  std::filesystem::remove(out);
}
BENCHMARK(BM_TimelineMediumToPNG)->Unit(benchmark::kMillisecond);

}  // namespace
