#include "VeskKit/foundations/TrustedNetworkRules.hpp"

#include <gtest/gtest.h>

#include "BuildSettings.hpp"
#include "VeskKit/foundations/DisconnectOnDemandPlan.hpp"

namespace vesk {
namespace {

using Action = TrustedNetworkRules::Action;
using InterfaceMatch = TrustedNetworkRules::InterfaceMatch;
using Pause = TrustedNetworkRules::Pause;
using Rule = TrustedNetworkRules::Rule;
using Names = std::vector<std::string>;

const platform::URL& probe() { return TrustedNetworkRules::connectProbeURL(); }

Rule ignoreOn(InterfaceMatch match, std::optional<Names> names = std::nullopt) {
  return {Action::ignore, match, std::move(names), std::nullopt};
}
Rule connectOn(InterfaceMatch match) { return {Action::connect, match, std::nullopt, probe()}; }

TEST(TrustedNetworkRules, ProbeIsTheHealthPathOnTheProductionHost) {
  EXPECT_EQ(probe().absoluteString(), std::string("https://") + buildSettings::controlPlaneHost + "/healthz");
  EXPECT_EQ(probe().scheme(), "https");
  EXPECT_EQ(probe().host(), buildSettings::controlPlaneHost);
  EXPECT_EQ(probe().path(), "/healthz");
}

TEST(TrustedNetworkRules, ResolveBuildsTheListForEachMode) {
  struct Case {
    const char* name;
    std::set<std::string> trusted;
    AutoConnectMode mode;
    std::optional<Pause> pause;
    std::vector<Rule> expected;
  };
  const std::vector<Case> cases = {
      {"untrusted Wi-Fi without trusted names", {}, AutoConnectMode::untrustedWifi, std::nullopt,
       {connectOn(InterfaceMatch::wiFi), ignoreOn(InterfaceMatch::any)}},
      {"untrusted Wi-Fi with names, sorted", {"Home", "Cafe"}, AutoConnectMode::untrustedWifi, std::nullopt,
       {ignoreOn(InterfaceMatch::wiFi, Names{"Cafe", "Home"}), connectOn(InterfaceMatch::wiFi),
        ignoreOn(InterfaceMatch::any)}},
      {"blank names give no trusted rule", {"   ", "\n"}, AutoConnectMode::untrustedWifi, std::nullopt,
       {connectOn(InterfaceMatch::wiFi), ignoreOn(InterfaceMatch::any)}},
      {"names keep their spaces", {" Home ", "\t"}, AutoConnectMode::everyNetwork, std::nullopt,
       {ignoreOn(InterfaceMatch::wiFi, Names{" Home "}), connectOn(InterfaceMatch::any)}},
      {"any Wi-Fi ignores trusted names", {"Home"}, AutoConnectMode::anyWifi, std::nullopt,
       {connectOn(InterfaceMatch::wiFi), ignoreOn(InterfaceMatch::any)}},
      {"cellular ignores trusted names", {"Home"}, AutoConnectMode::cellular, std::nullopt,
       {connectOn(InterfaceMatch::cellular), ignoreOn(InterfaceMatch::any)}},
      {"every network alone", {}, AutoConnectMode::everyNetwork, std::nullopt, {connectOn(InterfaceMatch::any)}},
      {"interface pause comes first", {}, AutoConnectMode::cellular, Pause::interface(InterfaceMatch::cellular),
       {ignoreOn(InterfaceMatch::cellular), connectOn(InterfaceMatch::cellular), ignoreOn(InterfaceMatch::any)}},
      {"ssid pause before the trusted rule, untrimmed", {"Home"}, AutoConnectMode::untrustedWifi,
       Pause::ssid(" Office"),
       {ignoreOn(InterfaceMatch::wiFi, Names{" Office"}), ignoreOn(InterfaceMatch::wiFi, Names{"Home"}),
        connectOn(InterfaceMatch::wiFi), ignoreOn(InterfaceMatch::any)}},
      {"order is by code point, upper case first", {"b", "a", "B", "\xC3\xA9", "e\xCC\x81x"},
       AutoConnectMode::everyNetwork, std::nullopt,
       // "é" precomposed sorts by its normalised form; "e" + combining acute + "x"
       // normalises to "éx", after "é".
       {ignoreOn(InterfaceMatch::wiFi, Names{"B", "a", "b", "\xC3\xA9", "e\xCC\x81x"}), connectOn(InterfaceMatch::any)}},
      {"ill-formed names are handed on repaired, each once", {"Caf\xE9", "Caf\xFF", "Home"},
       AutoConnectMode::untrustedWifi, Pause::ssid("Office\xE9"),
       {ignoreOn(InterfaceMatch::wiFi, Names{"Office\xEF\xBF\xBD"}),
        ignoreOn(InterfaceMatch::wiFi, Names{"Caf\xEF\xBF\xBD", "Home"}), connectOn(InterfaceMatch::wiFi),
        ignoreOn(InterfaceMatch::any)}},
  };
  for (const Case& c : cases) {
    const auto rules = TrustedNetworkRules::resolve(true, c.trusted, c.mode, c.pause);
    ASSERT_TRUE(rules.has_value()) << c.name;
    EXPECT_EQ(*rules, c.expected) << c.name;
  }
}

TEST(TrustedNetworkRules, OffGivesNoListAndIsSavedAsTheDisarmedRule) {
  const auto rules =
      TrustedNetworkRules::resolve(false, {"Home"}, AutoConnectMode::everyNetwork, Pause::ssid("Home"));
  EXPECT_FALSE(rules.has_value());
  const std::vector<Rule> disarmed = {ignoreOn(InterfaceMatch::any)};
  EXPECT_EQ(TrustedNetworkRules::rulesToSave(rules), disarmed);
  EXPECT_EQ(TrustedNetworkRules::disarmedRules(), disarmed);
  const auto on = TrustedNetworkRules::resolve(true, {}, AutoConnectMode::anyWifi, std::nullopt);
  EXPECT_EQ(TrustedNetworkRules::rulesToSave(on), *on);
}

TEST(TrustedNetworkRules, ConnectsNowWalksTheRulesAsTheSystemDoes) {
  struct Case {
    AutoConnectMode mode;
    std::set<std::string> trusted;
    std::optional<InterfaceMatch> interface;
    std::optional<std::string> ssid;
    bool expected;
  };
  const std::vector<Case> cases = {
      // A trailing newline is trimmed, so the trusted name matches.
      {AutoConnectMode::untrustedWifi, {"Home"}, InterfaceMatch::wiFi, "Home\n", false},
      {AutoConnectMode::untrustedWifi, {"Home"}, InterfaceMatch::wiFi, std::nullopt, true},
      {AutoConnectMode::untrustedWifi, {"Home"}, InterfaceMatch::wiFi, "Cafe", true},
      {AutoConnectMode::untrustedWifi, {"Home"}, InterfaceMatch::wiFi, "home", true},
      {AutoConnectMode::untrustedWifi, {"Home"}, InterfaceMatch::cellular, std::nullopt, false},
      {AutoConnectMode::everyNetwork, {"Home"}, InterfaceMatch::cellular, std::nullopt, true},
      {AutoConnectMode::everyNetwork, {"Home"}, InterfaceMatch::wiFi, " Home ", false},
      {AutoConnectMode::everyNetwork, {"Home"}, InterfaceMatch::wiFi, "  ", true},
      {AutoConnectMode::cellular, {}, InterfaceMatch::wiFi, std::nullopt, false},
      {AutoConnectMode::cellular, {}, InterfaceMatch::cellular, std::nullopt, true},
      {AutoConnectMode::anyWifi, {"Home"}, InterfaceMatch::wiFi, "Home", true},
      // The stored name was repaired when it was added; the system still
      // reports the network's raw bytes.
      {AutoConnectMode::untrustedWifi, {"Caf\xEF\xBF\xBD"}, InterfaceMatch::wiFi, "Caf\xE9", false},
      {AutoConnectMode::untrustedWifi, {"Caf\xEF\xBF\xBD"}, InterfaceMatch::wiFi, "Cafe", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrustedNetworkRules::connectsNow(c.mode, c.trusted, c.interface, c.ssid), c.expected)
        << rawValue(c.mode) << " " << c.ssid.value_or("<none>");
  }
  for (const AutoConnectMode mode : allAutoConnectModes) {
    EXPECT_FALSE(TrustedNetworkRules::connectsNow(mode, {}, InterfaceMatch::any, std::nullopt)) << rawValue(mode);
    EXPECT_FALSE(TrustedNetworkRules::connectsNow(mode, {}, std::nullopt, "Cafe")) << rawValue(mode);
  }
}

TEST(DisconnectOnDemandPlan, PausesForTheCurrentNetworkOrDisarms) {
  struct Case {
    bool on;
    std::optional<std::string> ssid;
    std::optional<InterfaceMatch> interface;
    DisconnectOnDemandPlan expected;
  };
  using Plan = DisconnectOnDemandPlan;
  const std::vector<Case> cases = {
      {false, "Home", InterfaceMatch::wiFi, Plan::disarm()},
      {true, "  Home \n", InterfaceMatch::wiFi, Plan::pause(Pause::ssid("Home"))},
      {true, "Home", std::nullopt, Plan::pause(Pause::ssid("Home"))},
      {true, " \t", InterfaceMatch::cellular, Plan::pause(Pause::interface(InterfaceMatch::cellular))},
      {true, std::nullopt, InterfaceMatch::wiFi, Plan::pause(Pause::interface(InterfaceMatch::wiFi))},
      {true, std::nullopt, InterfaceMatch::any, Plan::disarm()},
      {true, std::nullopt, std::nullopt, Plan::disarm()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Plan::decide(c.on, c.ssid, c.interface), c.expected) << c.ssid.value_or("<none>");
  }
  EXPECT_NE(Plan::pause(Pause::ssid("wiFi")), Plan::pause(Pause::interface(InterfaceMatch::wiFi)));
}

TEST(TrustedNetworkRules, RawWordsAreExact) {
  for (const auto action : TrustedNetworkRules::allActions) {
    EXPECT_EQ(TrustedNetworkRules::actionFromRawValue(rawValue(action)), action);
  }
  for (const auto match : TrustedNetworkRules::allInterfaceMatches) {
    EXPECT_EQ(TrustedNetworkRules::interfaceMatchFromRawValue(rawValue(match)), match);
  }
  for (const auto mode : allAutoConnectModes) EXPECT_EQ(autoConnectModeFromRawValue(rawValue(mode)), mode);
  EXPECT_EQ(TrustedNetworkRules::interfaceMatchFromRawValue("wifi"), std::nullopt);
  EXPECT_EQ(autoConnectModeFromRawValue("untrustedWiFi"), std::nullopt);
  EXPECT_EQ(TrustedNetworkRules::actionFromRawValue("Connect"), std::nullopt);
}

TEST(TrustedNetworkRulesJSON, PauseRoundTripsInItsTaggedForm) {
  using platform::json::decode;
  using platform::json::encode;
  EXPECT_EQ(encode(Pause::ssid("Home/2")), R"({"ssid":{"_0":"Home\/2"}})");
  EXPECT_EQ(encode(Pause::interface(InterfaceMatch::wiFi)), R"({"interface":{"_0":"wiFi"}})");
  for (const Pause& pause : {Pause::ssid(""), Pause::ssid(" Café "), Pause::interface(InterfaceMatch::cellular),
                             Pause::interface(InterfaceMatch::any)}) {
    EXPECT_EQ(decode<Pause>(encode(pause)), pause);
  }
  EXPECT_EQ(decode<Pause>(R"({"other":1,"ssid":{"_0":"Home","x":2}})"), Pause::ssid("Home"));
}

TEST(TrustedNetworkRulesJSON, MalformedPausesFailWithTheReadersErrors) {
  using platform::json::DecodingError;
  using Kind = platform::json::DecodingErrorKind;
  struct Case {
    const char* json;
    Kind kind;
    const char* path;
    const char* description;  // empty: any
  };
  const Case cases[] = {
      {R"({"ssid":{"_0":"a"},"interface":{"_0":"any"}})", Kind::typeMismatch, "",
       "Invalid number of keys found, expected one."},
      {R"({"other":{"_0":"a"}})", Kind::typeMismatch, "", "Invalid number of keys found, expected one."},
      {R"({"interface":{"_0":"wifi"}})", Kind::dataCorrupted, "interface._0",
       "Cannot initialize InterfaceMatch from invalid String value wifi"},
      {R"({"ssid":{}})", Kind::keyNotFound, "ssid", ""},
      {R"({"ssid":{"_0":3}})", Kind::typeMismatch, "ssid._0", ""},
      {R"({"ssid":"Home"})", Kind::typeMismatch, "ssid", ""},
      {R"(["ssid"])", Kind::typeMismatch, "", ""},
  };
  for (const Case& c : cases) {
    try {
      platform::json::decode<Pause>(c.json);
      ADD_FAILURE() << "decoded " << c.json;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.json;
      EXPECT_EQ(platform::json::describe(e.codingPath()), c.path) << c.json;
      if (*c.description) {
        EXPECT_EQ(e.debugDescription(), c.description) << c.json;
      }
    }
  }
}

TEST(TrustedNetworkRulesJSON, ModeAndInterfaceAreSingleWords) {
  using platform::json::decode;
  using platform::json::encode;
  EXPECT_EQ(encode(AutoConnectMode::everyNetwork), R"("everyNetwork")");
  EXPECT_EQ(decode<AutoConnectMode>(R"("anyWifi")"), AutoConnectMode::anyWifi);
  EXPECT_THROW(decode<AutoConnectMode>(R"("anyWiFi")"), platform::json::DecodingError);
  EXPECT_EQ(decode<InterfaceMatch>(R"("cellular")"), InterfaceMatch::cellular);
}

}  // namespace
}  // namespace vesk
