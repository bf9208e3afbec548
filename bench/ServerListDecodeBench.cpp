// The kit's coding layer against simdjson decoding by hand, on server lists
// of 50, 5,000 and 50,000 nodes (about 19 kB, 1.9 MB and 19 MB): both build
// the same ServersResponse from the same view of the text, checked equal once
// before either is timed, each with its parser chosen alike (one kept by the
// thread for a small answer, a fresh one for a large answer). Run the pairs
// in one process, e.g.
//   build/bench/vesk_bench --benchmark_filter=ServerList --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true  (one command line)
// "peak_bytes" is the heap one decoding takes at its highest, the answer
// included.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/ServersResponse.hpp"
#include "bench/ByHandJSON.hpp"
#include "bench/MemoryMeter.hpp"

namespace {

using vesk::ServerNode;
using vesk::ServersResponse;
namespace dom = simdjson::dom;
namespace hand = vesk::bench::byhand;

std::string serverListOf(int nodes) {
  std::string out = R"({"servers": [)";
  const char* protocols[] = {"wireguard", "amneziawg", "xray-reality", "xray-reality-xhttp"};
  for (int i = 0; i < nodes; ++i) {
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
}

// What a careful engineer writes with simdjson's DOM for the same values and
// the same rules (bench/ByHandJSON.hpp): each object read in one pass over
// its members, then every member checked as the kit checks it.
vesk::ProxyAdvert proxyByHand(dom::element e) {
  hand::Member port, certExpiresAt;
  for (const dom::key_value_pair field : hand::object(e)) {
    if (field.key == "port") {
      port = field.value;
    } else if (field.key == "cert_expires_at") {
      certExpiresAt = field.value;
    }
  }
  return vesk::ProxyAdvert(hand::int64(hand::required(port)), hand::date(hand::required(certExpiresAt)));
}

ServerNode nodeByHand(dom::element e) {
  hand::Member nodeID, region, country, displayName, cityRu, lat, lon, endpointIPv4, wgListenPort, probePort,
      heartbeatAgeSeconds, protocols, proxy;
  for (const dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "node_id") nodeID = field.value;
    else if (key == "region") region = field.value;
    else if (key == "country") country = field.value;
    else if (key == "display_name") displayName = field.value;
    else if (key == "city_ru") cityRu = field.value;
    else if (key == "lat") lat = field.value;
    else if (key == "lon") lon = field.value;
    else if (key == "endpoint_ipv4") endpointIPv4 = field.value;
    else if (key == "wg_listen_port") wgListenPort = field.value;
    else if (key == "probe_port") probePort = field.value;
    else if (key == "heartbeat_age_seconds") heartbeatAgeSeconds = field.value;
    else if (key == "protocols") protocols = field.value;
    else if (key == "proxy") proxy = field.value;
  }
  using hand::required;
  return ServerNode(hand::text(required(nodeID)), hand::text(required(region)), hand::text(required(country)),
                    hand::text(required(displayName)), hand::ifPresent(cityRu, hand::text),
                    hand::ifPresent(lat, hand::number), hand::ifPresent(lon, hand::number),
                    hand::text(required(endpointIPv4)), hand::int64(required(wgListenPort)),
                    hand::int64(required(probePort)), hand::int64(required(heartbeatAgeSeconds)),
                    hand::texts(required(protocols)), hand::ifPresent(proxy, proxyByHand));
}

ServersResponse decodeByHand(dom::parser& parser, std::string_view json) {
  dom::element document;
  if (parser.parse(json.data(), json.size()).get(document) != simdjson::SUCCESS) hand::refuse("not JSON");
  hand::Member list;
  for (const dom::key_value_pair field : hand::object(document)) {
    if (field.key == "servers") list = field.value;
  }
  const dom::array items = hand::array(hand::required(list));
  std::vector<ServerNode> servers;
  servers.reserve(items.size());
  for (const dom::element item : items) servers.push_back(nodeByHand(item));
  return ServersResponse(std::move(servers));
}

// The list of `nodes` nodes, once both readers are seen to decode it alike.
const std::string& serverList(int nodes) {
  static std::map<int, std::string> lists;
  auto found = lists.find(nodes);
  if (found != lists.end()) return found->second;
  std::string json = serverListOf(nodes);
  dom::parser parser;
  const ServersResponse byHand = decodeByHand(parser, json);
  const ServersResponse kit = vesk::VeskJSON::decoder().decode<ServersResponse>(json);
  if (byHand.servers.size() != static_cast<std::size_t>(nodes) || !(kit == byHand)) {
    std::fprintf(stderr, "The server list of %d nodes decodes differently by hand and through the kit.\n", nodes);
    std::abort();
  }
  return lists.emplace(nodes, std::move(json)).first->second;
}

void reportServerList(benchmark::State& state, const std::string& json, std::size_t peak) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_ServerListCodingLayer(benchmark::State& state) {
  const std::string& json = serverList(static_cast<int>(state.range(0)));
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) benchmark::DoNotOptimize(decoder.decode<ServersResponse>(json));
  reportServerList(state, json,
         vesk::bench::peakHeapBytesOf([&] { benchmark::DoNotOptimize(decoder.decode<ServersResponse>(json)); }));
}
BENCHMARK(BM_ServerListCodingLayer)->Arg(50)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The coding layer's rules over a parsed Value (the reader it had before).
void BM_ServerListParsedValue(benchmark::State& state) {
  const std::string& json = serverList(static_cast<int>(state.range(0)));
  const auto options = vesk::VeskJSON::decoder().options;
  const auto decode = [&] {
    return vesk::platform::json::decodeValue<ServersResponse>(vesk::platform::json::parse(json), options);
  };
  for (auto _ : state) benchmark::DoNotOptimize(decode());
  reportServerList(state, json, vesk::bench::peakHeapBytesOf([&] { benchmark::DoNotOptimize(decode()); }));
}
BENCHMARK(BM_ServerListParsedValue)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ServerListSimdjsonByHand(benchmark::State& state) {
  const std::string& json = serverList(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(hand::withParser(json, decodeByHand));
  reportServerList(state, json, vesk::bench::peakHeapBytesOf([&] {
                     benchmark::DoNotOptimize(hand::withParser(json, decodeByHand));
                   }));
}
BENCHMARK(BM_ServerListSimdjsonByHand)->Arg(50)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Not a floor: the same reading with one parser kept whatever the answer's
// size, which saves a large answer's parser its fresh memory (and holds
// fifteen bytes per byte of the largest answer for good). Beside the floor,
// it shows what not keeping that memory costs both readers.
void BM_ServerListSimdjsonByHandParserKept(benchmark::State& state) {
  const std::string& json = serverList(static_cast<int>(state.range(0)));
  dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(decodeByHand(parser, json));
}
BENCHMARK(BM_ServerListSimdjsonByHandParserKept)->Arg(50)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
