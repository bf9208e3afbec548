// The kit's coding layer against simdjson decoding by hand, on a server list
// of 5,000 nodes (about 1.9 MB): both build the same ServersResponse. Run the
// pair in one process, e.g.
//   build/bench/vesk_bench --benchmark_filter=ServerList --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true  (one command line)
// "peak_bytes" is the heap one decoding takes at its highest, the answer
// included.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "bench/MemoryMeter.hpp"

namespace {

using vesk::ServerNode;
using vesk::ServersResponse;

const std::string& serverList() {
  static const std::string text = [] {
    std::string out = R"({"servers": [)";
    const char* protocols[] = {"wireguard", "amneziawg", "xray-reality", "xray-reality-xhttp"};
    for (int i = 0; i < 5000; ++i) {
      const std::string n = std::to_string(i);
      if (i > 0) out += ", ";
      out += R"({"node_id": "node-)" + n + R"(", "region": "eu-central-)" + std::to_string(i % 7) +
             R"(", "country": "DE", "display_name": "Frankfurt am Main )" + n + R"(", )";
      if (i % 3 != 0) out += "\"city_ru\": \"\xD0\xA4\xD1\x80\xD0\xB0\xD0\xBD\xD0\xBA\xD1\x84\xD1\x83\xD1\x80\xD1\x82 " + n + "\", ";
      out += R"("lat": 50.1109, "lon": 8.6821, "endpoint_ipv4": "203.0.)" + std::to_string(i % 250) + "." +
             std::to_string(i % 200) + R"(", "wg_listen_port": 51820, "probe_port": 9100, "heartbeat_age_seconds": )" +
             std::to_string(i % 60) + R"(, "protocols": [)";
      for (int p = 0; p < 1 + i % 4; ++p) out += std::string(p ? ", " : "") + "\"" + protocols[p] + "\"";
      out += "], ";
      if (i % 2 == 0) {
        out += R"("proxy": {"port": 8443, "cert_expires_at": "2030-01-02T03:04:05.)" + std::to_string(100 + i % 900) +
               R"(Z"}, )";
      } else {
        out += R"("proxy": null, )";
      }
      out += R"("load": {"cpu": 0.25, "sessions": 1200, "tags": ["a", "b"]}})";
    }
    out += "]}";
    return out;
  }();
  return text;
}

// What a careful hand-written reader does with simdjson's DOM: the same
// required, optional and null rules, the same date rule; its errors are not
// the platform's texts.
std::string text(simdjson::dom::object o, std::string_view key) {
  return std::string(o[key].get_string().value());
}
std::optional<std::string> optionalText(simdjson::dom::object o, std::string_view key) {
  const auto member = o[key];
  if (member.error() == simdjson::NO_SUCH_FIELD || member.is_null()) return std::nullopt;
  return std::string(member.get_string().value());
}
std::int64_t integer(simdjson::dom::object o, std::string_view key) {
  const auto member = o[key];
  if (member.is_int64()) return member.get_int64().value();
  const double d = member.get_double().value();
  if (d != static_cast<double>(static_cast<std::int64_t>(d))) throw std::runtime_error("not an integer");
  return static_cast<std::int64_t>(d);
}
std::optional<double> optionalNumber(simdjson::dom::object o, std::string_view key) {
  const auto member = o[key];
  if (member.error() == simdjson::NO_SUCH_FIELD || member.is_null()) return std::nullopt;
  return member.get_double().value();
}

ServersResponse decodeByHand(simdjson::dom::parser& parser, const std::string& json) {
  const simdjson::dom::element document = parser.parse(json);
  std::vector<ServerNode> servers;
  const simdjson::dom::array list = document["servers"].get_array();
  servers.reserve(list.size());
  for (const simdjson::dom::element item : list) {
    const simdjson::dom::object o = item.get_object();
    std::vector<std::string> protocols;
    for (const simdjson::dom::element p : o["protocols"].get_array()) protocols.emplace_back(p.get_string().value());
    std::optional<vesk::ProxyAdvert> proxy;
    const auto proxyMember = o["proxy"];
    if (proxyMember.error() != simdjson::NO_SUCH_FIELD && !proxyMember.is_null()) {
      const simdjson::dom::object p = proxyMember.get_object();
      const auto date = vesk::VeskJSON::rfc3339(p["cert_expires_at"].get_string().value());
      if (!date) throw std::runtime_error("bad date");
      proxy.emplace(integer(p, "port"), *date);
    }
    servers.emplace_back(text(o, "node_id"), text(o, "region"), text(o, "country"), text(o, "display_name"),
                         optionalText(o, "city_ru"), optionalNumber(o, "lat"), optionalNumber(o, "lon"),
                         text(o, "endpoint_ipv4"), integer(o, "wg_listen_port"), integer(o, "probe_port"),
                         integer(o, "heartbeat_age_seconds"), std::move(protocols), proxy);
  }
  return ServersResponse(std::move(servers));
}

void report(benchmark::State& state, std::size_t peak) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(serverList().size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_ServerListCodingLayer(benchmark::State& state) {
  const std::string& json = serverList();
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) benchmark::DoNotOptimize(decoder.decode<ServersResponse>(json));
  report(state, vesk::bench::peakHeapBytesOf([&] { benchmark::DoNotOptimize(decoder.decode<ServersResponse>(json)); }));
}
BENCHMARK(BM_ServerListCodingLayer)->Unit(benchmark::kMillisecond);

// The coding layer's rules over a parsed Value (the reader it had before).
void BM_ServerListParsedValue(benchmark::State& state) {
  const std::string& json = serverList();
  const auto options = vesk::VeskJSON::decoder().options;
  const auto decode = [&] {
    return vesk::platform::json::decodeValue<ServersResponse>(vesk::platform::json::parse(json), options);
  };
  for (auto _ : state) benchmark::DoNotOptimize(decode());
  report(state, vesk::bench::peakHeapBytesOf([&] { benchmark::DoNotOptimize(decode()); }));
}
BENCHMARK(BM_ServerListParsedValue)->Unit(benchmark::kMillisecond);

void BM_ServerListSimdjsonByHand(benchmark::State& state) {
  const std::string& json = serverList();
  simdjson::dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(decodeByHand(parser, json));
  report(state, vesk::bench::peakHeapBytesOf([&] {
           simdjson::dom::parser fresh;
           benchmark::DoNotOptimize(decodeByHand(fresh, json));
         }));
}
BENCHMARK(BM_ServerListSimdjsonByHand)->Unit(benchmark::kMillisecond);

}  // namespace
