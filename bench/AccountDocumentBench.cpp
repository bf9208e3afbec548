/*
 * Times the kit's decoding of an account document against a reader written by hand on simdjson's
 * DOM. One large document is built once and decoded both ways, and the results are compared member
 * by member before any timing of it starts; a difference ends the process. The hand reader works
 * top down: it collects an object's members, then passes them to the reader for their type, and a
 * refusal travels up as an exception, except in the two members that fall back to empty. A last
 * benchmark runs the kit alone on padded answers of two sizes.
 */
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/account/document/MeResponse.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "bench/ByHandJSON.hpp"
#include "tests/support/HostileJSON.hpp"

namespace {

// An account document of 50 devices and 200 feature entries of two rules
// each, with a subscription, settings and two component records: far more
// than a real account carries, so the per-member cost shows.
const std::string& largeAccountDocument() {
  // Built on the first call and kept, so the check and the benchmarks read the same bytes and no
  // building falls inside a timed loop once the check has run.
  static const std::string document = [] {
    // The ordered type keeps members in the order written here. In these braces a list whose items
    // are all pairs starting with a string becomes an object, and another list becomes an array,
    // so three plain strings make an array.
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
      // The values vary with the index so that a mixed-up row shows in the comparison: device 0 is
      // "macos", "desktop" and the current one, device 1 is "ios" and "phone".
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
    // The second rule's build runs from 100 for feature_0 to 299 for feature_199, so rules
    // attached to the wrong feature compare unequal.
    for (int i = 0; i < 200; ++i) {
      me["features"]["feature_" + std::to_string(i)] = {
          {"off", {{{"platform", "*"}, {"below_build", 0}}, {{"platform", "ios"}, {"below_build", 100 + i}}}}};
    }
    return me.dump();
  }();
  return document;
}

// The account document decoded by hand with simdjson's DOM under the kit's
// rules (bench/ByHandJSON.hpp), into the same values. The views a decoding
// alone may build are mirrored by plain structs holding the same members;
// the others are the kit's own.
namespace hand = vesk::bench::byhand;

// Optional members are those that may be missing or null; the others make the reader refuse the
// document when they are missing. The same holds for the device struct.
struct UserByHand {
  std::string id;
  std::optional<std::string> label;
  std::string status;
  std::optional<std::int64_t> maxDevices;
  std::optional<std::vector<std::string>> signInMethods;
};

struct DeviceByHand {
  std::string id;
  std::optional<std::string> label;
  std::string platform;
  std::string appVersion;
  std::optional<vesk::Date> lastSeenAt;
  bool isThis;
  std::string deviceClass;
  vesk::Date createdAt;
};

// Filled by position in offRuleByHand, so the order of the fields matters.
struct OffRuleByHand {
  std::string platform;
  std::int64_t belowBuild;
};

// Holds the decoded document, with small wrapper objects flattened away. decodeAccountByHand fills
// it by position in a braced list, so a field added or moved here has to be matched there.
struct AccountByHand {
  UserByHand user;
  std::optional<std::string> email;
  std::optional<vesk::SubscriptionView> subscription;
  std::vector<DeviceByHand> devices;
  std::optional<vesk::SettingsView> settings;
  // Taken out of the "credits" object; none when that object is missing or null.
  std::optional<std::int64_t> creditsPendingDays;
  // This and the next field are the two members of "client_version", both required and unsigned.
  std::uint64_t latestVersion;
  std::uint64_t minSupportedVersion;
  std::optional<std::map<std::string, vesk::ComponentVersionView>> clientVersions;
  // Maps a feature's key straight to its "off" rules, in document order.
  std::map<std::string, std::vector<OffRuleByHand>> features;
  std::optional<std::vector<std::string>> ladder;
};

// Collecting first and checking afterwards lets members come in any order. An unknown key matches
// no branch and is skipped without its value being looked at.
UserByHand userByHand(simdjson::dom::element e) {
  hand::Member id, label, status, maxDevices, signInMethods;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "id") id = field.value;
    else if (key == "label") label = field.value;
    else if (key == "status") status = field.value;
    else if (key == "max_devices") maxDevices = field.value;
    else if (key == "sign_in_methods") signInMethods = field.value;
  }
  // A braced list is evaluated left to right, so a missing id is refused before a missing status.
  // A null id passes the required check, which looks for presence alone, and is then refused by
  // the text reader.
  return UserByHand{hand::text(hand::required(id)), hand::ifPresent(label, hand::text),
                    hand::text(hand::required(status)), hand::ifPresent(maxDevices, hand::int64),
                    hand::ifPresent(signInMethods, hand::texts)};
}

// "expires_at" and "current_period_end": text, empty for no date.
std::optional<vesk::Date> textDate(const hand::Member& member) {
  // Null counts as missing here, as in the other optional forms.
  if (hand::absent(member)) return std::nullopt;
  std::string_view s;
  // Looks at the text in place, so the test for emptiness costs no string copy.
  if (member->get_string().get(s) != simdjson::SUCCESS) hand::refuse("expected a string");
  if (s.empty()) return std::nullopt;
  // Text that is not empty has to be a proper date: "soon" refuses the whole document and does not
  // become none.
  return hand::date(*member);
}

// Unlike the user's, the subscription's "max_devices" is required. A subscription that is present
// but lacks a required member fails the document; it is not read as no subscription.
vesk::SubscriptionView subscriptionByHand(simdjson::dom::element e) {
  hand::Member id, status, plan, period, provider, maxDevices, startedAt, expiresAt, currentPeriodEnd, active,
      autoRenew, cancelAtPeriodEnd, nextChargeMinor, nextChargeCurrency;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "id") id = field.value;
    else if (key == "status") status = field.value;
    else if (key == "plan") plan = field.value;
    else if (key == "period") period = field.value;
    else if (key == "provider") provider = field.value;
    else if (key == "max_devices") maxDevices = field.value;
    else if (key == "started_at") startedAt = field.value;
    else if (key == "expires_at") expiresAt = field.value;
    else if (key == "current_period_end") currentPeriodEnd = field.value;
    else if (key == "active") active = field.value;
    else if (key == "auto_renew") autoRenew = field.value;
    else if (key == "cancel_at_period_end") cancelAtPeriodEnd = field.value;
    else if (key == "next_charge_minor") nextChargeMinor = field.value;
    else if (key == "next_charge_currency") nextChargeCurrency = field.value;
  }
  using hand::required;
  // The arguments go by position, and neighbours such as the three bools share a type, so the
  // compiler would not notice two of them swapped. Their order of evaluation is unspecified, so
  // with several bad members it is not fixed which one is reported.
  return vesk::SubscriptionView(
      hand::text(required(id)), hand::text(required(status)), hand::text(required(plan)),
      hand::ifPresent(period, hand::text), hand::ifPresent(provider, hand::text), hand::int64(required(maxDevices)),
      hand::date(required(startedAt)), textDate(expiresAt), textDate(currentPeriodEnd), hand::truth(required(active)),
      hand::truth(required(autoRenew)), hand::truth(required(cancelAtPeriodEnd)),
      hand::ifPresent(nextChargeMinor, hand::int64), hand::ifPresent(nextChargeCurrency, hand::text));
}

DeviceByHand deviceByHand(simdjson::dom::element e) {
  hand::Member id, label, platform, appVersion, lastSeenAt, isThis, deviceClass, createdAt;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "id") id = field.value;
    else if (key == "label") label = field.value;
    else if (key == "platform") platform = field.value;
    else if (key == "app_version") appVersion = field.value;
    else if (key == "last_seen_at") lastSeenAt = field.value;
    else if (key == "is_this") isThis = field.value;
    else if (key == "device_class") deviceClass = field.value;
    else if (key == "created_at") createdAt = field.value;
  }
  using hand::required;
  // "last_seen_at" goes through the plain date reader, not through textDate, so it has no special
  // case for empty text.
  return DeviceByHand{hand::text(required(id)),         hand::ifPresent(label, hand::text),
                      hand::text(required(platform)),   hand::text(required(appVersion)),
                      hand::ifPresent(lastSeenAt, hand::date), hand::truth(required(isThis)),
                      hand::text(required(deviceClass)), hand::date(required(createdAt))};
}

// The benchmark document has no "telegram_notifications", so that member decodes to none and the
// comparison covers the missing case as well.
vesk::SettingsView settingsByHand(simdjson::dom::element e) {
  hand::Member dnsAdBlock, marketing, telegram;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "dns_ad_block_enabled") dnsAdBlock = field.value;
    else if (key == "marketing_notifications") marketing = field.value;
    else if (key == "telegram_notifications") telegram = field.value;
  }
  return vesk::SettingsView(hand::truth(hand::required(dnsAdBlock)), hand::truth(hand::required(marketing)),
                            hand::ifPresent(telegram, hand::truth));
}

// Called when "credits" is present and not null; from there on "pending_days" is required, so an
// empty object fails the document.
std::int64_t creditsByHand(simdjson::dom::element e) {
  hand::Member pendingDays;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    if (field.key == "pending_days") pendingDays = field.value;
  }
  return hand::int64(hand::required(pendingDays));
}

vesk::ComponentVersionView componentByHand(simdjson::dom::element e) {
  hand::Member latest, latestName, minimum, minimumName, channels;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    const std::string_view key = field.key;
    if (key == "latest_version") latest = field.value;
    else if (key == "latest_version_name") latestName = field.value;
    else if (key == "min_supported_version") minimum = field.value;
    else if (key == "min_supported_version_name") minimumName = field.value;
    else if (key == "self_update_channels") channels = field.value;
  }
  using hand::required;
  // A missing or null name becomes empty text here, not none, while the two numbers and the
  // channel list are required.
  return vesk::ComponentVersionView(hand::uint64(required(latest)), hand::ifPresent(latestName, hand::text).value_or(""),
                                    hand::uint64(required(minimum)),
                                    hand::ifPresent(minimumName, hand::text).value_or(""),
                                    hand::texts(required(channels)));
}

OffRuleByHand offRuleByHand(simdjson::dom::element e) {
  hand::Member platform, belowBuild;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    if (field.key == "platform") {
      platform = field.value;
    } else if (field.key == "below_build") {
      belowBuild = field.value;
    }
  }
  return OffRuleByHand{hand::text(hand::required(platform)), hand::int64(hand::required(belowBuild))};
}

// "off" must be present and an array; an empty array is accepted and gives a feature without
// rules. One bad rule throws out of the loop and discards those already read.
std::vector<OffRuleByHand> featureByHand(simdjson::dom::element e) {
  hand::Member off;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    if (field.key == "off") off = field.value;
  }
  const simdjson::dom::array rules = hand::array(hand::required(off));
  std::vector<OffRuleByHand> out;
  out.reserve(rules.size());
  for (const simdjson::dom::element rule : rules) out.push_back(offRuleByHand(rule));
  return out;
}

// A map's repeated key keeps its last value (each of its values is decoded,
// where the kit decodes only the last).
template <class Read>
auto mapByHand(simdjson::dom::element e, Read read) {
  // The value type is whatever the reader returns, deduced without calling it, so one template
  // serves both the features and the component records.
  std::map<std::string, decltype(read(e))> out;
  for (const simdjson::dom::key_value_pair field : hand::object(e)) {
    // A plain insert would keep the first value of a repeated key. The key is copied because the
    // field's own key is a view into the parser's memory.
    out.insert_or_assign(std::string(field.key), read(field.value));
  }
  return out;
}

// "features" and "ladder" never fail the document: anything unreadable is
// the empty map or none.
std::map<std::string, std::vector<OffRuleByHand>> featuresByHand(const hand::Member& member) {
  if (hand::absent(member)) return {};
  // The handler surrounds the whole map, so a single unreadable rule among 200 features empties
  // all of them, not just its own feature. Exceptions other than runtime errors still pass
  // through.
  try {
    return mapByHand(*member, featureByHand);
  } catch (const std::runtime_error&) {
    return {};
  }
}

std::optional<std::vector<std::string>> ladderByHand(const hand::Member& member) {
  if (hand::absent(member)) return std::nullopt;
  try {
    // One entry that is not a string loses the whole list: ["wireguard", 5] gives none, not a list
    // of one.
    return hand::texts(*member);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// The elements collected here refer to the parser's document, which its next parse replaces, so
// they must be read before this call returns. The text reader copies strings out for that reason.
AccountByHand decodeAccountByHand(simdjson::dom::parser& parser, std::string_view json) {
  simdjson::dom::element document;
  if (parser.parse(json.data(), json.size()).get(document) != simdjson::SUCCESS) hand::refuse("not JSON");
  hand::Member user, email, subscription, devices, settings, credits, clientVersion, clientVersions, features, ladder;
  for (const simdjson::dom::key_value_pair field : hand::object(document)) {
    const std::string_view key = field.key;
    if (key == "user") user = field.value;
    else if (key == "email") email = field.value;
    else if (key == "subscription") subscription = field.value;
    else if (key == "devices") devices = field.value;
    else if (key == "settings") settings = field.value;
    else if (key == "credits") credits = field.value;
    else if (key == "client_version") clientVersion = field.value;
    else if (key == "client_versions") clientVersions = field.value;
    else if (key == "features") features = field.value;
    else if (key == "ladder") ladder = field.value;
  }
  // User, email and subscription are decoded in this list, in that order. The empty braces and
  // zeros hold the places of the remaining fields, which are assigned below.
  AccountByHand out{userByHand(hand::required(user)), hand::ifPresent(email, hand::text),
                    hand::ifPresent(subscription, subscriptionByHand), {}, {}, {}, 0, 0, {}, {}, {}};
  // "devices" has to be there even when there are none: an empty array is accepted, a missing or
  // null one is refused.
  const simdjson::dom::array rows = hand::array(hand::required(devices));
  out.devices.reserve(rows.size());
  for (const simdjson::dom::element row : rows) out.devices.push_back(deviceByHand(row));
  out.settings = hand::ifPresent(settings, settingsByHand);
  out.creditsPendingDays = hand::ifPresent(credits, creditsByHand);
  hand::Member latest, minimum;
  // A missing "client_version" is refused here, and one that is not an object fails in the object
  // reader.
  for (const simdjson::dom::key_value_pair field : hand::object(hand::required(clientVersion))) {
    if (field.key == "latest_version") {
      latest = field.value;
    } else if (field.key == "min_supported_version") {
      minimum = field.value;
    }
  }
  out.latestVersion = hand::uint64(hand::required(latest));
  out.minSupportedVersion = hand::uint64(hand::required(minimum));
  // The lambda supplies the second argument of mapByHand, since ifPresent calls its reader with
  // the element alone. No handler surrounds it, so one bad component record fails the document,
  // unlike a bad feature.
  out.clientVersions = hand::ifPresent(clientVersions, [](simdjson::dom::element e) { return mapByHand(e, componentByHand); });
  out.features = featuresByHand(features);
  out.ladder = ladderByHand(ladder);
  return out;
}

// Compares field by field because the user, device and rule structs are types of their own; the
// subscription, settings and component records are the kit's and compare directly.
bool sameValues(const vesk::MeResponse& kit, const AccountByHand& byHand) {
  const vesk::UserView& u = kit.user();
  const UserByHand& v = byHand.user;
  // The device and feature counts are part of this test, and the loops below rely on it: they
  // index into the kit's lists by positions taken from the hand-read ones.
  bool same = u.id() == v.id && u.label() == v.label && u.status() == v.status && u.maxDevices() == v.maxDevices &&
              u.signInMethods() == v.signInMethods && kit.email() == byHand.email &&
              kit.subscription() == byHand.subscription && kit.devices().size() == byHand.devices.size() &&
              kit.settings() == byHand.settings &&
              (kit.credits() ? std::optional(kit.credits()->pendingDays()) : std::nullopt) == byHand.creditsPendingDays &&
              kit.clientVersion().latestVersion() == byHand.latestVersion &&
              kit.clientVersion().minSupportedVersion() == byHand.minSupportedVersion &&
              kit.clientVersions() == byHand.clientVersions && kit.ladder() == byHand.ladder &&
              kit.features().size() == byHand.features.size();
  // Testing the flag first means that lists of different length are never indexed.
  for (std::size_t i = 0; same && i < byHand.devices.size(); ++i) {
    const vesk::DeviceView& d = kit.devices()[i];
    const DeviceByHand& e = byHand.devices[i];
    same = d.id() == e.id && d.label() == e.label && d.platform() == e.platform && d.appVersion() == e.appVersion &&
           d.lastSeenAt() == e.lastSeenAt && d.isThis() == e.isThis && d.deviceClass() == e.deviceClass &&
           d.createdAt() == e.createdAt;
  }
  // Looking up keys in one direction is enough: with equal counts and unique keys, finding each
  // hand-read key in the kit's map means the key sets are the same.
  for (const auto& [key, rules] : byHand.features) {
    const auto found = kit.features().find(key);
    same = same && found != kit.features().end() && found->second.off().size() == rules.size();
    // The flag is already false when the key was not found, so the end iterator is not
    // dereferenced in this loop.
    for (std::size_t i = 0; same && i < rules.size(); ++i) {
      same = found->second.off()[i].platform() == rules[i].platform &&
             found->second.off()[i].belowBuild() == rules[i].belowBuild;
    }
  }
  return same;
}

// The document, once both readers are seen to decode it alike.
const std::string& checkedAccountDocument() {
  // The check runs once, on first use. The lambda's stated return type makes it pass on a
  // reference to the kept document, where a deduced one would copy the string.
  static const std::string& document = [] () -> const std::string& {
    const std::string& text = largeAccountDocument();
    simdjson::dom::parser parser;
    const AccountByHand byHand = decodeAccountByHand(parser, text);
    const vesk::MeResponse kit = vesk::VeskJSON::decoder().decode<vesk::MeResponse>(text);
    // The counts are tested apart from the comparison because unreadable features turn into an
    // empty map: two readers that both came out empty would still agree with each other.
    if (byHand.devices.size() != 50 || byHand.features.size() != 200 || !sameValues(kit, byHand)) {
      std::fprintf(stderr, "The account document decodes differently by hand and through the kit.\n");
      // Ends the process so that no timing is reported for readers doing different work.
      std::abort();
    }
    return text;
  }();
  return document;
}

// The document and the decoder are prepared before the loop, so neither the one-time check nor the
// set-up is timed.
void BM_MeResponseDecode(benchmark::State& state) {
  const std::string& document = checkedAccountDocument();
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) {
    // Keeps the compiler from dropping a result nobody reads. The decoded value is destroyed at
    // the end of the statement, so its release is part of the time, as it is in the hand-read
    // loop.
    benchmark::DoNotOptimize(decoder.decode<vesk::MeResponse>(document));
  }
  // Total bytes over all iterations, from which the library works out a throughput; the counter
  // below shows the size of one document.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_MeResponseDecode)->Unit(benchmark::kMicrosecond);

// The floor the decode is measured against: the same values by hand.
void BM_MeResponseSimdjsonByHand(benchmark::State& state) {
  const std::string& document = checkedAccountDocument();
  for (auto _ : state) {
    // The document is well under 256 KiB, so this takes the branch with the thread's kept parser,
    // and iterations after the first reuse its buffers.
    benchmark::DoNotOptimize(hand::withParser(document, decodeAccountByHand));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(document.size()));
}
BENCHMARK(BM_MeResponseSimdjsonByHand)->Unit(benchmark::kMicrosecond);

// An account answer padded with members to 0.4 and 4 MiB, ending in no extra
// member, in an integer past 64 bits (read, by the slower reader) or in a
// number past a double (refused, by the slower reader). Every line grows
// with the size alone: a tenfold answer takes about ten times as long.
void BM_MeResponseOfManyMembers(benchmark::State& state) {
  // The first argument is the size to pad to, the second picks the ending from the list below, so
  // it must stay within 0 to 2.
  const auto size = static_cast<std::size_t>(state.range(0));
  // The integer has 30 digits, where the largest unsigned 64-bit value has 20; a double ends near
  // 1.8e308, so 1e400 is out of its range.
  const char* const lasts[] = {"", "\"x\":123456789012345678901234567890", "\"x\":1e400"};
  const std::string text = vesk::testing::paddedObject(
      R"({"user":{"id":"u-1","status":"active"},"devices":[],"client_version":{"latest_version":42,"min_supported_version":30}})",
      size, lasts[state.range(1)]);
  const auto decoder = vesk::VeskJSON::decoder();
  for (auto _ : state) {
    // The handler sits inside the loop, so a refused answer costs its throw and catch in each
    // iteration and the run goes on. Another type of exception would still escape.
    try {
      benchmark::DoNotOptimize(decoder.decode<vesk::MeResponse>(text));
    } catch (const vesk::platform::json::DecodingError&) {
    }
  }
  // Uses the length of the text actually built, not the size asked for.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
// The product of two sizes and three endings gives six runs; comparing the two sizes of one ending
// shows how the time grows.
BENCHMARK(BM_MeResponseOfManyMembers)
    ->ArgsProduct({{static_cast<std::int64_t>(vesk::testing::hostileSmall),
                    static_cast<std::int64_t>(vesk::testing::hostileLarge)},
                   {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
