#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "VeskKit/account/document/MeResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/HostileJSON.hpp"

namespace {

// An account document of 50 devices and 200 feature entries of two rules
// each, with a subscription, settings and two component records: far more
// than a real account carries, so the per-member cost shows.
const std::string& largeAccountDocument() {
  static const std::string document = [] {
    nlohmann::ordered_json me = {
        {"user", {{"id", "u-1"}, {"label", "Anna"}, {"status", "active"}, {"max_devices", 50},
                  {"sign_in_methods", {"email", "google", "telegram"}}}},
        {"email", "anna@example.com"},
        {"subscription", {{"id", "s-1"}, {"status", "active"}, {"plan", "pro"}, {"period", "yearly"},
                          {"provider", "apple"}, {"max_devices", 50}, {"started_at", "2026-01-02T03:04:05Z"},
                          {"expires_at", "2027-01-02T03:04:05.250Z"}, {"current_period_end", ""}, {"active", true},
                          {"auto_renew", true}, {"cancel_at_period_end", false}, {"next_charge_minor", 4999},
                          {"next_charge_currency", "USD"}}},
        {"settings", {{"dns_ad_block_enabled", true}, {"marketing_notifications", false}}},
        {"credits", {{"pending_days", 3}}},
        {"client_version", {{"latest_version", 420}, {"min_supported_version", 300}}},
        {"ladder", {"xray-reality", "amneziawg", "wireguard"}},
    };
    me["devices"] = nlohmann::ordered_json::array();
    for (int i = 0; i < 50; ++i) {
      me["devices"].push_back({{"id", "device-" + std::to_string(i)},
                               {"label", "Anna\u2019s phone " + std::to_string(i)},
                               {"platform", i % 2 ? "ios" : "macos"},
                               {"app_version", "1.4." + std::to_string(i)},
                               {"last_seen_at", "2026-12-01T10:00:00.123Z"},
                               {"is_this", i == 0},
                               {"device_class", i % 3 ? "phone" : "desktop"},
                               {"created_at", "2026-01-01T00:00:00Z"}});
    }
    for (const char* component : {"vesk-apple", "vesk-android"}) {
      me["client_versions"][component] = {{"latest_version", 420},
                                          {"latest_version_name", "1.10.0"},
                                          {"min_supported_version", 300},
                                          {"min_supported_version_name", "1.9.0"},
                                          {"self_update_channels", {"testflight", "direct"}}};
    }
    for (int i = 0; i < 200; ++i) {
      me["features"]["feature_" + std::to_string(i)] = {
          {"off", {{{"platform", "*"}, {"below_build", 0}}, {{"platform", "ios"}, {"below_build", 100 + i}}}}};
    }
    return me.dump();
  }();
  return document;
}

void BM_MeResponseDecode(benchmark::State& state) {
  const std::string& document = largeAccountDocument();
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.decode<vesk::MeResponse>(document));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_MeResponseDecode)->Unit(benchmark::kMicrosecond);

// The same bytes through the JSON parser alone, into the ordered tree the
// decoder reads: the floor the decode is measured against.
void BM_MeResponseParseOnly(benchmark::State& state) {
  const std::string& document = largeAccountDocument();
  for (auto _ : state) {
    benchmark::DoNotOptimize(nlohmann::ordered_json::parse(document));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
}
BENCHMARK(BM_MeResponseParseOnly)->Unit(benchmark::kMicrosecond);

// An account answer padded with members to 0.4 and 4 MiB, ending in no extra
// member, in an integer past 64 bits (read, by the slower reader) or in a
// number past a double (refused, by the slower reader). Every line grows
// with the size alone: a tenfold answer takes about ten times as long.
void BM_MeResponseOfManyMembers(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const char* const lasts[] = {"", "\"x\":123456789012345678901234567890", "\"x\":1e400"};
  const std::string text = vesk::testing::paddedObject(
      R"({"user":{"id":"u-1","status":"active"},"devices":[],"client_version":{"latest_version":42,"min_supported_version":30}})",
      size, lasts[state.range(1)]);
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(decoder.decode<vesk::MeResponse>(text));
    } catch (const vesk::platform::json::DecodingError&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MeResponseOfManyMembers)
    ->ArgsProduct({{static_cast<std::int64_t>(vesk::testing::hostileSmall),
                    static_cast<std::int64_t>(vesk::testing::hostileLarge)},
                   {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
