// An answer of about 4 MiB (the most a transport takes) that is one object of
// 260,000 members, read through parse() and through the fast reader into a
// map, with keys of three kinds: ordinary ones ("key-0", "key-1", …), keys
// chosen so that the standard library's unseeded string hash sends them all
// into one run of the table that settles repeated keys, and keys chosen the
// same way against the keyed hash under a known seed (the seed is fixed
// while those run), which the readers settle by sorting. Every kind should
// read in a small fraction of a second; crowded keys in the table once took
// minutes. Run them in one process, e.g.
//   build/bench/vesk_bench --benchmark_filter=CollidingKeys --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true  (one command line)

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace {

namespace json = vesk::platform::json;

constexpr std::size_t collidingMembers = 260'000;
constexpr json::detail::KeySeed knownSeed{0x0123456789abcdefu, 0xfedcba9876543210u};

enum class KeyKind { ordinary, crowdedUnseeded, crowdedKeyed };

// The object's text: `collidingMembers` distinct keys, each holding 0.
// Crowded keys are those whose hash falls within the first 1/16 of the
// table's slots, so they pile up into one run far longer than that window.
std::string collidingObject(KeyKind kind) {
  constexpr std::uint64_t mask = std::bit_ceil(2 * collidingMembers) - 1;
  const auto chosen = [kind](std::string_view key) {
    switch (kind) {
      case KeyKind::ordinary: return true;
      case KeyKind::crowdedUnseeded: return (std::hash<std::string_view>{}(key) & mask) <= mask / 16;
      case KeyKind::crowdedKeyed: return (json::detail::keyHash(key, knownSeed) & mask) <= mask / 16;
    }
    return false;
  };
  std::string text = "{";
  std::size_t kept = 0;
  for (std::size_t i = 0; kept < collidingMembers; ++i) {
    const std::string key = "key-" + std::to_string(i);
    if (!chosen(key)) continue;
    text += (kept++ > 0 ? ",\"" : "\"") + key + "\":0";
  }
  return text + "}";
}

const std::string& collidingText(KeyKind kind) {
  static std::map<KeyKind, std::string> texts;
  auto found = texts.find(kind);
  if (found == texts.end()) found = texts.emplace(kind, collidingObject(kind)).first;
  return found->second;
}

template <class Read>
void readCollidingKeys(benchmark::State& state, Read read) {
  const auto kind = static_cast<KeyKind>(state.range(0));
  const std::string& text = collidingText(kind);
  const bool fixSeed = kind == KeyKind::crowdedKeyed;
  const json::detail::KeySeed before = fixSeed ? json::detail::setKeySeed(knownSeed) : json::detail::KeySeed{};
  for (auto _ : state) benchmark::DoNotOptimize(read(text));
  if (fixSeed) json::detail::setKeySeed(before);
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_CollidingKeysParse(benchmark::State& state) {
  readCollidingKeys(state, [](const std::string& text) { return json::parse(text); });
}
BENCHMARK(BM_CollidingKeysParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CollidingKeysFastReaderMap(benchmark::State& state) {
  readCollidingKeys(state, [](const std::string& text) {
    return json::decode<std::map<std::string, std::int64_t>>(text);
  });
}
BENCHMARK(BM_CollidingKeysFastReaderMap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
