/*
 * Checks the default values of VeskPreferences, how they are read from JSON and how they are
 * written back. The reading tests run tables of JSON text against an expected value built from the
 * defaults plus only the changes the text should cause, so an unrelated member that shifts also
 * fails the row. Damage inside one member's value may cost that member alone, while a document
 * that is not a complete JSON object must throw DecodingError. The writing test fixes the member
 * order and round-trips the result.
 */
#include "VeskKit/foundations/VeskPreferences.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::json::decode;
using platform::json::DecodingError;
using platform::json::encode;
using Pause = TrustedNetworkRules::Pause;

// Works on a copy, so one row's change cannot leak into the expected value of another.
VeskPreferences with(const std::function<void(VeskPreferences&)>& change) {
  VeskPreferences p = VeskPreferences::defaults();
  change(p);
  return p;
}

TEST(VeskPreferences, DefaultsTurnOnlyIPv6LeakProtectionOn) {
  const VeskPreferences& d = VeskPreferences::defaults();
  EXPECT_EQ(d, VeskPreferences{});
  EXPECT_EQ(d.theme, VeskThemeMode::system);
  EXPECT_EQ(d.accent, VeskAccent::blue);
  EXPECT_EQ(d.autoConnectMode, AutoConnectMode::untrustedWifi);
  // Positional order is DNS mode, custom address, IPv6 leak protection, LAN bypass, so the lone
  // true is the leak protection.
  EXPECT_EQ(d.advanced, (VeskPreferences::Advanced{VeskPreferences::DNSMode::vesk, std::nullopt, true, false}));
  EXPECT_EQ(d.advanced, VeskPreferences::Advanced::defaults());
  EXPECT_FALSE(d.showPing || d.killSwitchEnabled || d.siriShortcutsEnabled || d.autoConnectUntrustedWifi ||
               d.hasSoftAskedNotifications || d.advanced.lanBypass);
  EXPECT_TRUE(d.trustedSsids.empty());
  EXPECT_FALSE(d.tunnelProtocolMemory || d.onDemandPause || d.pinnedNodeID);
}

// A member of the wrong type or with an unknown word takes its default while its neighbours are
// still read: accent 7 leaves blue, yet showPing beside it becomes true.
TEST(VeskPreferencesJSON, EachMemberFallsBackOnItsOwn) {
  struct Case {
    const char* json;
    VeskPreferences expected;
  };
  // Booleans are strict, so 1 and "true" do not count. Lists and nested records stand or fall
  // whole: the 2 in ["Home",2,"Cafe"] empties trustedSsids, and a tunnelProtocolMemory without day
  // stays absent. The advanced object is read member by member instead.
  const Case cases[] = {
      {"{}", VeskPreferences::defaults()},
      {R"({"accent":"teal"})", with([](auto& p) { p.accent = VeskAccent::teal; })},
      {R"({"accent":7,"showPing":true})", with([](auto& p) { p.showPing = true; })},
      {R"({"theme":"neon","autoConnectMode":"sometimes","killSwitchEnabled":true})",
       with([](auto& p) { p.killSwitchEnabled = true; })},
      {R"({"theme":"midnight","autoConnectMode":"everyNetwork"})",
       with([](auto& p) {
         p.theme = VeskThemeMode::midnight;
         p.autoConnectMode = AutoConnectMode::everyNetwork;
       })},
      {R"({"showPing":1,"siriShortcutsEnabled":"true","hasSoftAskedNotifications":null})", VeskPreferences{}},
      {R"({"advanced":{"dnsMode":"custom"}})",
       with([](auto& p) { p.advanced.dnsMode = VeskPreferences::DNSMode::custom; })},
      {R"({"advanced":{"dnsMode":"CUSTOM","customDNSIPv4":"1.1.1.1","lanBypass":true,"ipv6LeakProtection":0}})",
       with([](auto& p) {
         // "CUSTOM" does not match in case and 0 is no boolean, so dnsMode stays vesk and
         // ipv6LeakProtection stays true.
         p.advanced.customDNSIPv4 = "1.1.1.1";
         p.advanced.lanBypass = true;
       })},
      {R"({"advanced":{"dnsMode":3,"customDNSIPv4":4,"ipv6LeakProtection":false}})",
       with([](auto& p) { p.advanced.ipv6LeakProtection = false; })},
      {R"({"advanced":"custom","showPing":true})", with([](auto& p) { p.showPing = true; })},
      {R"({"advanced":null})", VeskPreferences{}},
      {R"({"trustedSsids":["Home",2,"Cafe"]})", VeskPreferences{}},
      {R"({"trustedSsids":["Home","Cafe","Home"]})", with([](auto& p) { p.trustedSsids = {"Cafe", "Home"}; })},
      {R"({"trustedSsids":"Home"})", VeskPreferences{}},
      {R"({"tunnelProtocolMemory":{"protocolName":"wg","networkKind":"wifi"}})", VeskPreferences{}},
      {R"({"tunnelProtocolMemory":{"protocolName":"wg","networkKind":"wifi","day":20000.0}})",
       with([](auto& p) { p.tunnelProtocolMemory = TunnelProtocolMemory{"wg", "wifi", 20000}; })},
      {R"({"pinnedNodeID":5,"onDemandPause":{"ssid":{"_0":"Home"},"interface":{"_0":"any"}}})", VeskPreferences{}},
      {R"({"pinnedNodeID":"","onDemandPause":{"interface":{"_0":"cellular"}}})",
       with([](auto& p) {
         // An empty string counts as a value, whereas the null in the last row leaves pinnedNodeID
         // absent.
         p.pinnedNodeID = "";
         p.onDemandPause = Pause::interface(TrustedNetworkRules::InterfaceMatch::cellular);
       })},
      {R"({"pinnedNodeID":null,"tunnelProtocolMemory":null,"unknown":{"deep":[1]}})", VeskPreferences{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode<VeskPreferences>(c.json), c.expected) << c.json;
  }
}

TEST(VeskPreferencesJSON, OnlyADocumentThatIsNoObjectFails) {
  for (const char* json : {"[]", "[{}]", "\"prefs\"", "null", "{\"theme\":", "not json"}) {
    EXPECT_THROW(decode<VeskPreferences>(json), DecodingError) << json;
  }
}

// One damaged spot in the stored file must not turn the kill switch off or
// drop the custom DNS and the trusted networks.
TEST(VeskPreferencesJSON, DamageInsideAMemberCostsAtMostThatMember) {
  // Puts the damage between sound members, so trustedSsids after it proves that reading went on.
  // The text passed in needs at least one member, because commas surround it.
  const auto stored = [](const std::string& extra) {
    return R"({"killSwitchEnabled":true,"advanced":{"dnsMode":"custom","customDNSIPv4":"9.9.9.9"},)" + extra +
           R"(,"trustedSsids":["Home"]})";
  };
  const VeskPreferences kept = with([](auto& p) {
    p.killSwitchEnabled = true;
    p.advanced.dnsMode = VeskPreferences::DNSMode::custom;
    p.advanced.customDNSIPv4 = "9.9.9.9";
    p.trustedSsids = {"Home"};
  });
  const auto keptWith = [&](const std::function<void(VeskPreferences&)>& change) {
    VeskPreferences p = kept;
    change(p);
    return p;
  };
  struct Case {
    std::string json;
    VeskPreferences expected;
  };
  // Bytes that are not UTF-8 become U+FFFD, written EF BF BD, and the string is kept: the lone E9
  // after "Caf" turns into one such mark. A number beyond the range of a double, such as 1e400 or
  // four hundred sevens, costs the member that holds it and does not break the document.
  const Case cases[] = {
      {stored("\"unknown\":\"\xFF\xFE\""), kept},
      {stored("\"pinnedNodeID\":\"node-\xE9\""), keptWith([](auto& p) { p.pinnedNodeID = "node-\xEF\xBF\xBD"; })},
      {stored("\"onDemandPause\":{\"ssid\":{\"_0\":\"Caf\xE9\"}}"),
       keptWith([](auto& p) { p.onDemandPause = Pause::ssid("Caf\xEF\xBF\xBD"); })},
      {R"({"killSwitchEnabled":true,"trustedSsids":["Home","Caf)" "\xE9" R"("]})",
       with([](auto& p) {
         p.killSwitchEnabled = true;
         p.trustedSsids = {"Home", "Caf\xEF\xBF\xBD"};
       })},
      {stored(R"("unknown":1e400)"), kept},
      {stored(R"("unknown":{"deep":[-1E+400]})"), kept},
      {stored(R"("tunnelProtocolMemory":{"protocolName":"wg","networkKind":"wifi","day":1e400})"), kept},
      {stored(R"("pinnedNodeID":1e400,"showPing":true)"), keptWith([](auto& p) { p.showPing = true; })},
      {stored(R"("siriShortcutsEnabled":)" + std::string(400, '7')), kept},
      {R"({"killSwitchEnabled":true,"trustedSsids":["Home",1e400]})",
       with([](auto& p) { p.killSwitchEnabled = true; })},
      {R"({"advanced":{"lanBypass":true,"later":1e400},"showPing":true})",
       with([](auto& p) {
         // The out-of-range number belongs to an unknown member, so its siblings inside advanced
         // survive.
         p.advanced.lanBypass = true;
         p.showPing = true;
       })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode<VeskPreferences>(c.json), c.expected) << c.json;
  }
}

// Each prefix leaves the object unclosed: without the last byte, at half length, and as a bare
// opening brace.
TEST(VeskPreferencesJSON, ADocumentCutShortStillFailsAsAWhole) {
  const std::string document = encode(with([](auto& p) {
    p.killSwitchEnabled = true;
    p.trustedSsids = {"Home"};
    p.pinnedNodeID = "node-7";
  }));
  for (const std::size_t length : {document.size() - 1, document.size() / 2, std::size_t{1}}) {
    EXPECT_THROW(decode<VeskPreferences>(document.substr(0, length)), DecodingError) << length;
  }
  // The oversized number alone would be tolerated; the missing closing brace is what makes this
  // fail.
  EXPECT_THROW(decode<VeskPreferences>(R"({"killSwitchEnabled":true,"unknown":1e400)"), DecodingError);
  // A stray byte between members, outside any string, is a syntax error and is not replaced.
  EXPECT_THROW(decode<VeskPreferences>("{\"killSwitchEnabled\":true,\xFF\"showPing\":true}"), DecodingError);
}

// customDNSIPv4, tunnelProtocolMemory, onDemandPause and pinnedNodeID vanish when absent, while an
// empty trustedSsids is still written as [].
TEST(VeskPreferencesJSON, WritesEveryMemberInOrderAndLeavesAbsentOnesOut) {
  EXPECT_EQ(encode(VeskPreferences::defaults()),
            R"({"theme":"system","accent":"blue","showPing":false,"killSwitchEnabled":false,)"
            R"("advanced":{"dnsMode":"vesk","ipv6LeakProtection":true,"lanBypass":false},)"
            R"("siriShortcutsEnabled":false,"autoConnectUntrustedWifi":false,"autoConnectMode":"untrustedWifi",)"
            R"("trustedSsids":[],"hasSoftAskedNotifications":false})");

  const VeskPreferences full = with([](auto& p) {
    p.theme = VeskThemeMode::sand;
    p.accent = VeskAccent::pink;
    p.showPing = true;
    p.advanced = {VeskPreferences::DNSMode::custom, "9.9.9.9", false, true};
    p.autoConnectUntrustedWifi = true;
    p.autoConnectMode = AutoConnectMode::cellular;
    p.trustedSsids = {"Home", "Caf\xC3\xA9 / 2"};
    p.tunnelProtocolMemory = TunnelProtocolMemory{"reality", "cellular", -3};
    p.onDemandPause = Pause::ssid("Home");
    p.pinnedNodeID = "node-7";
  });
  const std::string text = encode(full);
  // The closing brace in the searched text pins pinnedNodeID as the last member.
  EXPECT_NE(text.find(R"("tunnelProtocolMemory":{"protocolName":"reality","networkKind":"cellular","day":-3},)"
                      R"("onDemandPause":{"ssid":{"_0":"Home"}},"pinnedNodeID":"node-7"})"),
            std::string::npos)
      << text;
  EXPECT_EQ(decode<VeskPreferences>(text), full);
  EXPECT_EQ(decode<VeskPreferences>(encode(VeskPreferences::defaults())), VeskPreferences::defaults());
}

// The names go in in opposite orders, so equality must not depend on insertion order.
TEST(VeskPreferences, TrustedNetworksCompareByContent) {
  VeskPreferences a, b;
  a.trustedSsids.insert("Home");
  a.trustedSsids.insert("Cafe");
  b.trustedSsids.insert("Cafe");
  b.trustedSsids.insert("Home");
  EXPECT_EQ(a, b);
  b.onDemandPause = Pause::ssid("Home");
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vesk
