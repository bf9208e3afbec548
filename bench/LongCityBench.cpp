// A connected room laid out for a city of growing length: one word of
// letters (the typesetter breaks it by character) and words with spaces, in
// the medium room (one line, cut with "…") and the small room (wrapped). No
// more of a city than its lines can hold is laid out, and no more than 16 KB
// of it is read: the time grows with the length up to there, slowly, and
// stays flat beyond.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "VeskWidgets/MacMediumWidgetRoomLayout.hpp"
#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/MacSmallWidgetRoomLayout.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "platform/draw/LayoutTree.hpp"

namespace {

using namespace vesk;

const platform::FontLibrary& benchFonts() {
  ::setenv("VESK_BUNDLE", VESK_BUNDLE_DIR, 0);
  ::setenv("VESK_UIWALK", "1", 1);
  static const platform::FontLibrary fonts({std::filesystem::path(std::getenv("VESK_BUNDLE")) / "Fonts"});
  return fonts;
}

std::string city(std::size_t length, bool spaced) {
  std::string text;
  while (text.size() < length) text += spaced ? "Falkenstein " : "a";
  text.resize(length);
  return text;
}

WidgetPresentation connectedIn(const std::string& place) {
  WidgetSnapshot snapshot;
  snapshot.status = TunnelStateKind::connected;
  snapshot.signedIn = true;
  snapshot.plan = WidgetSnapshot::Plan::subscribed;
  snapshot.city = place;
  snapshot.countryCode = "DE";
  return WidgetPresentation::resolve(snapshot);
}

void BM_LongCityMediumRoom(benchmark::State& state) {
  const auto& fonts = benchFonts();
  const auto presentation = connectedIn(city(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
  const platform::View room =
      MacMediumWidgetRoomLayout(MacMediumWidgetRoomView::props(presentation, RoomSettings{})).body(fonts, RoomSettings{});
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::LayoutTree::make(
        room, platform::ProposedSize{macMediumRoomSize.width, macMediumRoomSize.height}, fonts));
  }
}

void BM_LongCitySmallRoom(benchmark::State& state) {
  const auto& fonts = benchFonts();
  const auto presentation = connectedIn(city(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
  const platform::View room =
      MacSmallWidgetRoomLayout(MacSmallWidgetRoomView::props(presentation)).body(fonts, RoomSettings{});
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::LayoutTree::make(
        room, platform::ProposedSize{macSmallRoomSize.width, macSmallRoomSize.height}, fonts));
  }
}

// {city length, spaced}
#define LONG_CITY_ARGS ArgsProduct({{12, 400, 4000, 32000, 256000}, {0, 1}})->ArgNames({"length", "spaced"})
BENCHMARK(BM_LongCityMediumRoom)->LONG_CITY_ARGS->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongCitySmallRoom)->LONG_CITY_ARGS->Unit(benchmark::kMillisecond);

}  // namespace
