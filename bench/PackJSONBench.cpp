// The pack reader against RapidJSON (UTF-8 checked, full-precision numbers)
// and simdjson on the same bytes: the bench's pack and a 20 MB generic
// document. Run the set in one process, e.g.
//   build/bench/vesk_bench --benchmark_filter='Parse' --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true  (one command line)
// "peak_bytes" is the heap one parse takes at its highest, the tree included.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>

#include <string>

#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"
#include "bench/MemoryMeter.hpp"

namespace {

// A pack of about 1 MB: a profile for each of the 676 two-letter codes, each
// with eight fronts and eight pack addresses, plus mirrors and a note that
// the verifier ignores, with escapes and non-ASCII text in it. Real packs
// stay under 64 KiB; the size makes the per-byte cost visible.
const std::string& largePack() {
  static const std::string pack = [] {
    std::string out =
        R"({"v":1,"serial":1790000000,"issued_at":"2026-09-01T00:00:00Z","expires_at":"2026-10-01T00:00:00Z",)"
        R"("default":{"ladder":["wireguard","amneziawg","xray-reality"],"handshake_wait_s":12,)"
        R"("api_fronts":["https://front.vesk.example"],"pack_urls":["https://packs.vesk.example/v1/pack.json"],)"
        R"("entry_required":false},"profiles":{)";
    bool first = true;
    for (char a = 'A'; a <= 'Z'; ++a) {
      for (char b = 'A'; b <= 'Z'; ++b) {
        const std::string code{a, b};
        std::string lower = code;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        if (!first) out += ",";
        first = false;
        out += "\n  \"" + code + R"(": {"ladder": ["xray-reality", "xray-reality-xhttp", "amneziawg", "wireguard"], )";
        out += R"("handshake_wait_s": 17.0, "entry_required": true, "api_fronts": [)";
        for (int i = 0; i < 8; ++i) {
          out += std::string(i ? ", " : "") + "\"https://front-" + std::to_string(i) + "." + lower + ".vesk.example:8443\"";
        }
        out += R"(], "pack_urls": [)";
        for (int i = 0; i < 8; ++i) {
          out += std::string(i ? ", " : "") + "\"https://cdn-" + std::to_string(i) + "." + lower +
                 ".vesk.example/v1/packs/" + lower + "/current.json?sig=1&v=" + std::to_string(i * 7919) + "\"";
        }
        out += R"(], "mirrors": [)";
        for (int i = 0; i < 4; ++i) {
          out += std::string(i ? ", " : "") + "\"https://mirror-" + std::to_string(i) + "." + lower +
                 ".vesk.example/v1/packs/" + lower + "/archive/2026/09/current.json?generation=" + std::to_string(i * 104729) + "\"";
        }
        out += R"(], "note": "Zone \u00ab)" + code + R"(\u00bb \u2014 r\u00e9seau \"strict\", caf\u00e9 )";
        out += "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x8C\x8D\", \"weights\": [0.25, 1e-3, -12.5, 3E+2]}";
      }
    }
    out += "\n}}";
    return out;
  }();
  return pack;
}

// About 20 MB of everyday JSON: records with texts (some escaped, some not
// ASCII), integers, fractions, booleans, nulls, nested objects and arrays.
const std::string& largeDocument() {
  static const std::string document = [] {
    std::string out = "[";
    for (int i = 0; i < 40000; ++i) {
      const std::string n = std::to_string(i);
      if (i > 0) out += ",\n";
      out += R"({"id":)" + n + R"(,"name":"item-)" + n + R"(","tags":["alpha","beta","gamma-)" + std::to_string(i % 97) +
             R"("],"score":)" + std::to_string(i * 0.37) + R"(,"ratio":)" + std::to_string(1.0 / (i + 1)) +
             R"(,"active":)" + (i % 3 ? "true" : "false") + R"(,"owner":{"login":"user-)" + n +
             R"(","email":"user-)" + n + R"(@example.org","karma":)" + std::to_string(i % 1000) +
             R"(,"geo":{"lat":)" + std::to_string(-90 + i % 180) + R"(.25,"lon":)" + std::to_string(-180 + i % 360) +
             R"(.125}},"note":"caf\u00e9 \"quoted\" \/ )" + "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 " + n +
             R"(","history":[{"t":1700000000,"v":-12.5e-3},{"t":1700000060,"v":3E+2},{"t":1700000120,"v":null}],)" +
             R"("description":"A longer plain text that carries no escapes at all, as most texts in a document do.",)" +
             R"("extra":null})";
    }
    out += "]";
    return out;
  }();
  return document;
}

void report(benchmark::State& state, const std::string& text, std::size_t peak) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

const std::string& benchText(const benchmark::State& state) {
  return state.range(0) == 0 ? largePack() : largeDocument();
}

void BM_PackJSONParse(benchmark::State& state) {
  const std::string& text = benchText(state);
  for (auto _ : state) benchmark::DoNotOptimize(vesk::PackJSON::parse(vesk::platform::asBytes(text)));
  report(state, text, vesk::bench::peakHeapBytesOf([&] {
           benchmark::DoNotOptimize(vesk::PackJSON::parse(vesk::platform::asBytes(text)));
         }));
}
BENCHMARK(BM_PackJSONParse)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

constexpr unsigned rapidFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

void BM_RapidJSONParse(benchmark::State& state) {
  const std::string& text = benchText(state);
  const auto parse = [&] {
    rapidjson::Document document;
    document.Parse<rapidFlags>(text.data(), text.size());
    if (document.HasParseError()) state.SkipWithError("RapidJSON refused the text");
    benchmark::DoNotOptimize(document);
  };
  for (auto _ : state) parse();
  report(state, text, vesk::bench::peakHeapBytesOf(parse));
}
BENCHMARK(BM_RapidJSONParse)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

// simdjson's DOM with a fresh parser each time, as a one-off parse takes it.
void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& text = benchText(state);
  const auto parse = [&] {
    simdjson::dom::parser parser;
    const auto document = parser.parse(text);
    if (document.error()) state.SkipWithError("simdjson refused the text");
    benchmark::DoNotOptimize(document);
  };
  for (auto _ : state) parse();
  report(state, text, vesk::bench::peakHeapBytesOf(parse));
}
BENCHMARK(BM_SimdjsonParse)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

// nlohmann's parser on the same bytes, building its own tree (std::map
// objects, as the pack reader's were).
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = benchText(state);
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  report(state, text, vesk::bench::peakHeapBytesOf([&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); }));
}
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMillisecond);

}  // namespace
