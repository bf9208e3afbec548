#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"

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

void BM_PackJSONParse(benchmark::State& state) {
  const std::string& pack = largePack();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::PackJSON::parse(vesk::platform::asBytes(pack)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pack.size()));
  state.counters["bytes"] = static_cast<double>(pack.size());
}
BENCHMARK(BM_PackJSONParse)->Unit(benchmark::kMillisecond);

// nlohmann's parser on the same bytes, building its own tree (std::map
// objects, as the pack reader's).
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& pack = largePack();
  for (auto _ : state) {
    benchmark::DoNotOptimize(nlohmann::json::parse(pack));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pack.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace
