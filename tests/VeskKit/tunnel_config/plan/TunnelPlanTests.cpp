#include "VeskKit/tunnel_config/plan/TunnelPlan.hpp"

#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "platform/net/Base64.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

using platform::base64::encode;
using testing::decodeWire;
using testing::Document;
using testing::edited;

// The connect answers the plans are made from: each valid for its protocol,
// with an allowed-IPs text the plan must ignore.
enum class Base { wireguard, amneziawg, reality, realityXhttp };

Document awgBlock() {
  return testing::fullConnectAnswer()["awg"];
}

Document xhttpBlock() {
  return testing::fullConnectAnswer()["reality"]["xhttp"];
}

Document realityBlock() {
  Document block = testing::fullConnectAnswer()["reality"];
  block.erase("xhttp");
  return block;
}

Document answer(Base base) {
  Document connect = testing::fullConnectAnswer();
  connect["allowed_ips"] = "10.0.0.0/8, 192.168.0.0/16";
  connect.erase("awg");
  connect.erase("reality");
  switch (base) {
    case Base::wireguard:
      connect["protocol"] = "wireguard";
      break;
    case Base::amneziawg:
      connect["protocol"] = "amneziawg";
      connect["awg"] = awgBlock();
      break;
    case Base::reality:
      connect["protocol"] = "xray-reality";
      connect["reality"] = realityBlock();
      break;
    case Base::realityXhttp:
      connect["protocol"] = "xray-reality-xhttp";
      connect["reality"] = realityBlock();
      connect["reality"]["xhttp"] = xhttpBlock();
      break;
  }
  return connect;
}

Document blob(Document connect, Document settings = Document::object()) {
  return {
      {"schema", 1},
      {"connect", std::move(connect)},
      {"settings", std::move(settings)},
      {"server", {{"id", "fra-01"}, {"city", "Frankfurt"}, {"countryCode", "DE"}}},
      {"interface_private_key", encode(testing::interfaceKeyBytes)},
  };
}

// One change to a stored blob: the member at the path replaced, or removed
// when no value is given.
struct Edit {
  testing::KeyPath path;
  std::optional<Document> value;
};

Document applied(Document document, const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) document = edited(std::move(document), edit.path, edit.value);
  return document;
}

TunnelPlan planOf(const Document& document) {
  return decodeWire<TunnelConfigBlob>(document).plan();
}

std::optional<TunnelPlanError> planFailure(const Document& document) {
  try {
    planOf(document);
  } catch (const TunnelPlanError& e) {
    return e;
  }
  return std::nullopt;
}

std::vector<testing::Secret> planBlobSecrets() {
  std::vector<testing::Secret> secrets = testing::connectAnswerSecrets();
  for (const testing::Secret& s : testing::byteSecret("interface key", testing::interfaceKeyBytes)) {
    secrets.push_back(s);
  }
  return secrets;
}

// Each fault breaks exactly one check of the plan and leaves every other
// check passing.
const Edit shortInterfaceKey{{"interface_private_key"}, encode(platform::Bytes(31, 0x70))};
const Edit unknownProtocol{{"connect", "protocol"}, "WireGuard"};
const Edit addAWG{{"connect", "awg"}, awgBlock()};
const Edit dropAWG{{"connect", "awg"}, std::nullopt};
const Edit addReality{{"connect", "reality"}, realityBlock()};
const Edit dropReality{{"connect", "reality"}, std::nullopt};
const Edit addXhttp{{"connect", "reality", "xhttp"}, xhttpBlock()};
const Edit dropXhttp{{"connect", "reality", "xhttp"}, std::nullopt};
const Edit emptySNI{{"connect", "reality", "sni"}, ""};
const Edit jcZero{{"connect", "awg", "params", "jc"}, 0};
const Edit awgPortZero{{"connect", "awg", "listen_port"}, 0};
const Edit shortServerKey{{"connect", "server_pubkey"}, encode(platform::Bytes(31, 0x10))};
const Edit longPSK{{"connect", "psk"}, encode(platform::Bytes(33, 0xa0))};
const Edit unbracketedIPv6{{"connect", "endpoint"}, "2001:db8::7:51820"};
const Edit zeroPaddedAddress{{"connect", "assigned_ipv4"}, "10.66.0.012"};
const Edit shortDNS{{"connect", "dns"}, "10.66.1"};
const Edit lanBypassOn{{"settings", "lan_bypass"}, true};
const Edit emptyCustomDNS{{"settings", "custom_dns_ipv4"}, ""};

struct FailureCase {
  const char* name;
  Base base;
  std::vector<Edit> edits;
  TunnelPlanError expected;
};

const TunnelPlanError mismatch = TunnelPlanError::protocolBlockMismatch();

// One case per failing check: the fault alone, so that a missing check lets a
// plan through.
TEST(TunnelPlanTests, EachCheckRefusesItsFault) {
  const std::vector<FailureCase> cases{
      {"short interface key", Base::wireguard, {shortInterfaceKey},
       TunnelPlanError::malformedKey("interface_private_key")},
      {"protocol in other letter case", Base::wireguard, {unknownProtocol},
       TunnelPlanError::protocolNotPlannable("WireGuard")},
      {"unknown protocol", Base::wireguard, {{{"connect", "protocol"}, "openvpn"}},
       TunnelPlanError::protocolNotPlannable("openvpn")},
      {"wireguard with an AmneziaWG block", Base::wireguard, {addAWG}, mismatch},
      {"amneziawg without its block", Base::amneziawg, {dropAWG}, mismatch},
      {"no protocol, with an AmneziaWG block", Base::wireguard, {{{"connect", "protocol"}, std::nullopt}, addAWG},
       mismatch},
      {"wireguard with a Reality block", Base::wireguard, {addReality}, mismatch},
      {"empty protocol, with a Reality block", Base::wireguard, {{{"connect", "protocol"}, ""}, addReality},
       mismatch},
      {"xray-reality without its block", Base::reality, {dropReality}, mismatch},
      {"xray-reality with an xhttp part", Base::reality, {addXhttp}, mismatch},
      {"xray-reality-xhttp without one", Base::realityXhttp, {dropXhttp}, mismatch},
      {"Reality block refused", Base::reality, {emptySNI},
       TunnelPlanError::realityParametersRejected(RealityValidationError("SNI", "empty"))},
      {"Reality key in padded standard base64", Base::realityXhttp,
       {{{"connect", "reality", "server_pubkey"}, encode(testing::realityKeyBytes)}},
       TunnelPlanError::realityParametersRejected(RealityValidationError("ServerPubkey", "not valid base64"))},
      {"AmneziaWG parameters refused", Base::amneziawg, {jcZero},
       TunnelPlanError::obfuscationParametersRejected(AWGValidationError("Jc", "below min"))},
      {"AmneziaWG listen port 0", Base::amneziawg, {awgPortZero}, TunnelPlanError::malformedObfuscationPort()},
      {"AmneziaWG listen port 65536", Base::amneziawg, {{{"connect", "awg", "listen_port"}, 65536}},
       TunnelPlanError::malformedObfuscationPort()},
      {"server key of 31 bytes", Base::wireguard, {shortServerKey}, TunnelPlanError::malformedKey("server_pubkey")},
      {"server key in base64url", Base::wireguard,
       {{{"connect", "server_pubkey"}, platform::base64::encodeURLNoPad(testing::wgServerKeyBytes)}},
       TunnelPlanError::malformedKey("server_pubkey")},
      {"pre-shared key of 33 bytes", Base::wireguard, {longPSK}, TunnelPlanError::malformedKey("psk")},
      {"empty pre-shared key", Base::wireguard, {{{"connect", "psk"}, ""}}, TunnelPlanError::malformedKey("psk")},
      {"unbracketed IPv6 endpoint", Base::wireguard, {unbracketedIPv6}, TunnelPlanError::malformedEndpoint()},
      {"zero-padded assigned address", Base::wireguard, {zeroPaddedAddress},
       TunnelPlanError::notAnIPv4Literal("assigned_ipv4")},
      {"assigned address with a prefix length", Base::wireguard, {{{"connect", "assigned_ipv4"}, "10.66.0.12/32"}},
       TunnelPlanError::notAnIPv4Literal("assigned_ipv4")},
      {"shortened DNS address", Base::wireguard, {shortDNS}, TunnelPlanError::notAnIPv4Literal("dns")},
      {"LAN bypass", Base::realityXhttp, {lanBypassOn}, TunnelPlanError::lanBypassUnresolvedOnApple()},
      {"empty custom DNS", Base::wireguard, {emptyCustomDNS}, TunnelPlanError::notAnIPv4Literal("customDNS")},
  };
  for (const FailureCase& c : cases) {
    const std::optional<TunnelPlanError> failure = planFailure(applied(blob(answer(c.base)), c.edits));
    ASSERT_TRUE(failure) << c.name << ": planned";
    EXPECT_EQ(*failure, c.expected) << c.name;
  }
}

// Two faults, one each for two neighbouring checks that report differently:
// the earlier check's error is the one thrown. Together the cases fix the
// order of every check whose failure can be told apart from its neighbours'.
TEST(TunnelPlanTests, TheFirstFailingCheckWins) {
  const std::vector<FailureCase> cases{
      {"interface key before anything of the answer", Base::wireguard,
       {shortInterfaceKey, unknownProtocol, shortServerKey, longPSK, unbracketedIPv6, zeroPaddedAddress, shortDNS,
        lanBypassOn, emptyCustomDNS},
       TunnelPlanError::malformedKey("interface_private_key")},
      {"protocol before the AmneziaWG block", Base::wireguard, {unknownProtocol, addAWG},
       TunnelPlanError::protocolNotPlannable("WireGuard")},
      {"protocol before the Reality block and its xhttp part", Base::wireguard,
       {unknownProtocol, addReality, addXhttp}, TunnelPlanError::protocolNotPlannable("WireGuard")},
      {"AmneziaWG block before the Reality values", Base::reality, {addAWG, emptySNI}, mismatch},
      {"Reality block before its values", Base::wireguard, {addReality, emptySNI}, mismatch},
      {"xhttp part before the Reality values", Base::reality, {addXhttp, emptySNI}, mismatch},
      {"AmneziaWG block before its values", Base::wireguard, {addAWG, jcZero}, mismatch},
      {"Reality block before the AmneziaWG values", Base::amneziawg, {addReality, jcZero}, mismatch},
      {"Reality values before the server key", Base::reality, {emptySNI, shortServerKey},
       TunnelPlanError::realityParametersRejected(RealityValidationError("SNI", "empty"))},
      {"AmneziaWG values before its listen port", Base::amneziawg, {jcZero, awgPortZero},
       TunnelPlanError::obfuscationParametersRejected(AWGValidationError("Jc", "below min"))},
      {"AmneziaWG listen port before the server key", Base::amneziawg, {awgPortZero, shortServerKey},
       TunnelPlanError::malformedObfuscationPort()},
      {"server key before the pre-shared key", Base::wireguard, {shortServerKey, longPSK},
       TunnelPlanError::malformedKey("server_pubkey")},
      {"pre-shared key before the endpoint", Base::wireguard, {longPSK, unbracketedIPv6},
       TunnelPlanError::malformedKey("psk")},
      {"endpoint before the assigned address", Base::wireguard, {unbracketedIPv6, zeroPaddedAddress},
       TunnelPlanError::malformedEndpoint()},
      {"assigned address before the DNS server", Base::wireguard, {zeroPaddedAddress, shortDNS},
       TunnelPlanError::notAnIPv4Literal("assigned_ipv4")},
      {"DNS server before LAN bypass", Base::wireguard, {shortDNS, lanBypassOn},
       TunnelPlanError::notAnIPv4Literal("dns")},
      {"LAN bypass before the custom DNS server", Base::wireguard, {lanBypassOn, emptyCustomDNS},
       TunnelPlanError::lanBypassUnresolvedOnApple()},
  };
  for (const FailureCase& c : cases) {
    const std::optional<TunnelPlanError> failure = planFailure(applied(blob(answer(c.base)), c.edits));
    ASSERT_TRUE(failure) << c.name << ": planned";
    EXPECT_EQ(*failure, c.expected) << c.name;
  }
}

TEST(TunnelPlanTests, ErrorsNameTheFieldButNeverAValue) {
  const std::vector<std::pair<TunnelPlanError, std::string>> cases{
      {TunnelPlanError::protocolNotPlannable("Wire\"Guard"), R"(protocolNotPlannable("Wire\"Guard"))"},
      {TunnelPlanError::malformedKey("psk"), R"(malformedKey(field: "psk"))"},
      {TunnelPlanError::obfuscationParametersRejected(AWGValidationError("H3", "duplicates H1")),
       "obfuscationParametersRejected(awgparams: H3 duplicates H1)"},
      {TunnelPlanError::realityParametersRejected(RealityValidationError("UUID", "not a valid uuid")),
       "realityParametersRejected(realityparams: UUID not a valid uuid)"},
      {TunnelPlanError::notAnIPv4Literal("customDNS"), R"(notAnIPv4Literal(field: "customDNS"))"},
      {TunnelPlanError::malformedEndpoint(), "malformedEndpoint"},
      {TunnelPlanError::malformedObfuscationPort(), "malformedObfuscationPort"},
      {mismatch, "protocolBlockMismatch"},
      {TunnelPlanError::lanBypassUnresolvedOnApple(), "lanBypassUnresolvedOnApple"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.what(), text);
    EXPECT_EQ(::testing::PrintToString(error), text);
  }
  EXPECT_NE(TunnelPlanError::malformedKey("psk"), TunnelPlanError::malformedKey("server_pubkey"));
  EXPECT_NE(TunnelPlanError::malformedKey("dns"), TunnelPlanError::notAnIPv4Literal("dns"));

  // Every key, Reality identifier and obfuscation value of the blob is
  // refused in turn; no error text shows any of them.
  platform::Bytes longInterfaceKey = testing::interfaceKeyBytes;
  longInterfaceKey.push_back(0);
  const std::vector<std::pair<Base, Edit>> refusals{
      {Base::wireguard, {{"connect", "server_pubkey"}, encode(testing::wgServerKeyBytes) + "A"}},
      {Base::wireguard, {{"connect", "psk"}, " " + encode(testing::pskBytes)}},
      {Base::reality, {{"connect", "reality", "server_pubkey"}, encode(testing::realityKeyBytes)}},
      {Base::reality, {{"connect", "reality", "sni"}, testing::realitySNI + "."}},
      {Base::reality, {{"connect", "reality", "uuid"}, testing::realityUUID + "0"}},
      {Base::realityXhttp, {{"connect", "reality", "xhttp", "path"}, testing::xhttpPath + "0"}},
      {Base::amneziawg, {{"connect", "awg", "params", "h4"}, 1234567891}},
      {Base::wireguard, {{"interface_private_key"}, encode(longInterfaceKey)}},
  };
  for (const auto& [base, edit] : refusals) {
    const std::optional<TunnelPlanError> failure = planFailure(applied(blob(answer(base)), {edit}));
    ASSERT_TRUE(failure) << testing::joined(edit.path);
    testing::expectNoSecretIn({failure->what()}, planBlobSecrets());
  }
}

TEST(TunnelPlanTests, PlansEachProtocolFromAWholeBlob) {
  using Transport = RealityPlan::Transport;
  const TunnelServer server("fra-01", "Frankfurt", "DE");
  const platform::SecureBytes psk(testing::pskBytes);

  // No protocol named: WireGuard, with the secure default settings.
  Document wireguard = answer(Base::wireguard);
  wireguard.erase("protocol");
  EXPECT_EQ(planOf(blob(wireguard)),
            TunnelPlan(server, "10.66.0.12/32", {"10.66.0.1"}, 1380, testing::wgServerKeyBytes, psk, "203.0.113.7",
                       51820, 25, {"0.0.0.0/0", "::/0"}, std::nullopt, std::nullopt));

  // The AmneziaWG listen port replaces the endpoint's.
  const TunnelPlan amnezia = planOf(blob(
      answer(Base::amneziawg), {{"custom_keepalive_seconds", 60}, {"custom_mtu", 1420}, {"leak_protection", false}}));
  EXPECT_EQ(amnezia, TunnelPlan(server, "10.66.0.12/32", {"10.66.0.1"}, 1420, testing::wgServerKeyBytes, psk,
                                "203.0.113.7", 51821, 60, {"0.0.0.0/0"},
                                AWGObfuscation(AWGParams(117, 433, 977, 141, 139, 1234567891, 1987654321,
                                                         1122334455, 1555666777)),
                                std::nullopt));
  const AWGObfuscation& obfuscation = *amnezia.obfuscation;
  EXPECT_EQ(std::vector<std::int64_t>({obfuscation.junkPacketCount, obfuscation.junkPacketMinSize,
                                       obfuscation.junkPacketMaxSize, obfuscation.initPacketJunkSize,
                                       obfuscation.responsePacketJunkSize}),
            std::vector<std::int64_t>({117, 433, 977, 141, 139}));
  EXPECT_EQ(std::vector<std::string>({obfuscation.initPacketMagicHeader, obfuscation.responsePacketMagicHeader,
                                      obfuscation.underloadPacketMagicHeader,
                                      obfuscation.transportPacketMagicHeader}),
            std::vector<std::string>({"1234567891", "1987654321", "1122334455", "1555666777"}));

  // Reality over tcp with Vision, behind a bracketed IPv6 endpoint; no
  // fingerprint named gives "chrome"; the user's DNS server replaces the
  // answer's.
  Document reality = answer(Base::reality);
  reality["endpoint"] = "[2001:db8::7]:443";
  reality["reality"].erase("fingerprint");
  EXPECT_EQ(planOf(blob(reality, {{"custom_dns_ipv4", "9.9.9.9"}})),
            TunnelPlan(server, "10.66.0.12/32", {"9.9.9.9"}, 1380, testing::wgServerKeyBytes, psk, "2001:db8::7",
                       443, 25, {"0.0.0.0/0", "::/0"}, std::nullopt,
                       RealityPlan("2001:db8::7", 8443, testing::realitySNI, testing::realityKeyBytes,
                                   testing::realityUUID, Transport::tcpVision(), "chrome")));

  // Reality over xhttp; an empty DNS text gives no DNS server.
  Document xhttp = answer(Base::realityXhttp);
  xhttp["dns"] = "";
  EXPECT_EQ(planOf(blob(xhttp)),
            TunnelPlan(server, "10.66.0.12/32", {}, 1380, testing::wgServerKeyBytes, psk, "203.0.113.7", 51820, 25,
                       {"0.0.0.0/0", "::/0"}, std::nullopt,
                       RealityPlan("203.0.113.7", 8443, testing::realitySNI, testing::realityKeyBytes,
                                   testing::realityUUID, Transport::xhttp(testing::xhttpPath, "stream-one"),
                                   "firefox")));
}

TEST(TunnelPlanTests, SettingsShapeThePlan) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::int64_t mtu;
    std::int64_t keepalive;
    std::vector<std::string> allowedIPs;
    std::vector<std::string> dnsServers;
  };
  const std::vector<std::string> both{"0.0.0.0/0", "::/0"};
  const std::vector<Case> cases{
      {"custom MTU 9000", {{{"settings", "custom_mtu"}, 9000}}, 1500, 25, both, {"10.66.0.1"}},
      {"custom MTU 576", {{{"settings", "custom_mtu"}, 576}}, 1280, 25, both, {"10.66.0.1"}},
      {"answer MTU 1200", {{{"connect", "mtu"}, 1200}}, 1280, 25, both, {"10.66.0.1"}},
      {"answer MTU 9000", {{{"connect", "mtu"}, 9000}}, 1500, 25, both, {"10.66.0.1"}},
      {"custom MTU over the answer's", {{{"connect", "mtu"}, 9000}, {{"settings", "custom_mtu"}, 1300}}, 1300, 25,
       both, {"10.66.0.1"}},
      {"keepalive 5", {{{"settings", "custom_keepalive_seconds"}, 5}}, 1380, 25, both, {"10.66.0.1"}},
      {"keepalive 600", {{{"settings", "custom_keepalive_seconds"}, 600}}, 1380, 120, both, {"10.66.0.1"}},
      {"keepalive 90", {{{"settings", "custom_keepalive_seconds"}, 90}}, 1380, 90, both, {"10.66.0.1"}},
      {"leak protection off", {{{"settings", "leak_protection"}, false}}, 1380, 25, {"0.0.0.0/0"}, {"10.66.0.1"}},
      {"custom DNS", {{{"settings", "custom_dns_ipv4"}, "1.1.1.1"}}, 1380, 25, both, {"1.1.1.1"}},
      {"custom DNS, none from the answer", {{{"connect", "dns"}, ""}, {{"settings", "custom_dns_ipv4"}, "1.1.1.1"}},
       1380, 25, both, {"1.1.1.1"}},
  };
  for (const Case& c : cases) {
    const TunnelPlan plan = planOf(applied(blob(answer(Base::wireguard)), c.edits));
    EXPECT_EQ(plan.mtu, c.mtu) << c.name;
    EXPECT_EQ(plan.persistentKeepaliveSeconds, c.keepalive) << c.name;
    EXPECT_EQ(plan.allowedIPs, c.allowedIPs) << c.name;
    EXPECT_EQ(plan.dnsServers, c.dnsServers) << c.name;
  }
}

TEST(TunnelPlanTests, ClampsMTUAndKeepalive) {
  EXPECT_EQ(TunnelPlan::effectiveMTU(9000, 1400), TunnelPlan::mtuMax);
  EXPECT_EQ(TunnelPlan::effectiveMTU(std::nullopt, 1200), TunnelPlan::mtuMin);
  EXPECT_EQ(TunnelPlan::effectiveMTU(std::nullopt, 1420), 1420);
  EXPECT_EQ(TunnelPlan::effectiveMTU(-1, 1420), 1280);
  EXPECT_EQ(TunnelPlan::effectiveMTU(std::numeric_limits<std::int64_t>::min(), 1420), 1280);
  EXPECT_EQ(TunnelPlan::effectiveMTU(1280, 9000), 1280);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(std::nullopt), TunnelPlan::keepaliveFloorSeconds);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(5), 25);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(0), 25);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(600), TunnelPlan::keepaliveCeilingSeconds);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(std::numeric_limits<std::int64_t>::max()), 120);
  EXPECT_EQ(TunnelPlan::effectiveKeepalive(120), 120);
}

TEST(TunnelPlanTests, DNSLiteralsAreStrictDottedQuads) {
  for (const char* text : {"1.2.3.4", "0.0.0.0", "255.255.255.255", "10.66.0.1", "9.99.199.255"}) {
    EXPECT_TRUE(TunnelPlan::isValidDNSLiteral(text)) << text;
  }
  for (const char* text :
       {"01.2.3.4", "1.2.3.04", "1.2.3.00", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.256", "1000.1.1.1",
        " 1.2.3.4", "1.2.3.4 ", "1.2.3.4\n", "", ".", "1.2.3.", ".1.2.3", "1..2.3", "1.2.3.4.", "0x7f.0.0.1",
        "+1.2.3.4", "1.2.3.-4", "1.2.3.4/32", "localhost", "::1", "1.2.3.a",
        "\xd9\xa1.\xd9\xa2.\xd9\xa3.\xd9\xa4" /* Arabic-Indic digits */, "\xef\xbc\x91.2.3.4" /* full-width 1 */}) {
    EXPECT_FALSE(TunnelPlan::isValidDNSLiteral(text)) << ::testing::PrintToString(std::string(text));
  }
}

TEST(TunnelPlanTests, EndpointsAreHostAndPort) {
  const std::vector<std::pair<std::string, std::pair<std::string, std::int64_t>>> accepted{
      {"vpn.example.com:443", {"vpn.example.com", 443}},
      {"203.0.113.7:1", {"203.0.113.7", 1}},
      {"[2001:db8::7]:65535", {"2001:db8::7", 65535}},
      {"[fe80::1%en0]:51820", {"fe80::1%en0", 51820}},
      {"node:+443", {"node", 443}},
      {"node:00443", {"node", 443}},
  };
  for (const auto& [endpoint, expected] : accepted) {
    const TunnelPlan plan = planOf(applied(blob(answer(Base::reality)), {{{"connect", "endpoint"}, endpoint}}));
    EXPECT_EQ(plan.peerEndpointHost, expected.first) << endpoint;
    EXPECT_EQ(plan.peerEndpointPort, expected.second) << endpoint;
    EXPECT_EQ(plan.reality->endpointHost, expected.first) << endpoint;
    EXPECT_EQ(plan.reality->port, 8443) << endpoint;
  }
  for (const char* endpoint :
       {"2001:db8::7", "2001:db8::7:443", "[2001:db8::7]", "[2001:db8::7]443", ":443", "[]:443", "node:", "node",
        "node:0", "node:65536", "node:-443", "node:-0", "node:+", "node:https", "node: 443", "node:443 ",
        "node:99999999999999999999", "a:b@host:80", "",
        // A host no name or address can be, that could forge a log line.
        "vpn example:443", "vpn\n.example:443", "vpn.example\r:443", "\tvpn:443", "vpn\x7f:443", "v\x01pn:443",
        "vpn\xc2\x85:443" /* NEL */, "vpn\xc2\x9b:443" /* CSI */, "vpn\xe2\x80\xa8:443" /* line separator */,
        "vpn\xc2\xa0:443" /* no-break space */, "[2001:db8::7 ]:443", "[fe80::1%en0\n]:443"}) {
    EXPECT_EQ(planFailure(applied(blob(answer(Base::wireguard)), {{{"connect", "endpoint"}, endpoint}})),
              TunnelPlanError::malformedEndpoint())
        << endpoint;
  }
}

TEST(TunnelPlanTests, DescriptionsAndMirrorsShowNoSecret) {
  const TunnelPlan wireguard = planOf(blob(answer(Base::wireguard), {{"leak_protection", false}}));
  EXPECT_EQ(wireguard.description(),
            R"(TunnelPlan(server: "fra-01", endpoint: "203.0.113.7":51820, mtu: 1380, keepalive: 25s, routes: 1, )"
            "obfuscated: false, reality: false, secrets: <redacted>)");
  EXPECT_EQ(wireguard.debugDescription(), wireguard.description());
  EXPECT_EQ(wireguard.customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                              {{"server", R"(TunnelServer(id: "fra-01", city: "Frankfurt", countryCode: "DE"))"},
                               {"peerEndpointHost", "203.0.113.7"},
                               {"peerEndpointPort", "51820"},
                               {"mtu", "1380"},
                               {"persistentKeepaliveSeconds", "25"},
                               {"allowedIPs", R"(["0.0.0.0/0"])"},
                               {"isObfuscated", "false"},
                               {"isReality", "false"},
                               {"secrets", "<redacted>"}}}));

  const TunnelPlan amnezia = planOf(blob(answer(Base::amneziawg)));
  EXPECT_EQ(amnezia.description(),
            R"(TunnelPlan(server: "fra-01", endpoint: "203.0.113.7":51821, mtu: 1380, keepalive: 25s, routes: 2, )"
            "obfuscated: true, reality: false, secrets: <redacted>)");
  EXPECT_EQ(amnezia.customMirror().children.at(5).text, R"(["0.0.0.0/0", "::/0"])");
  EXPECT_EQ(amnezia.customMirror().children.at(6).text, "true");
  EXPECT_EQ(AWGObfuscation::description(), "AWGObfuscation(<redacted: 9 parameters>)");
  EXPECT_EQ(AWGObfuscation::customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure, {{"values", "<redacted>"}}}));

  const TunnelPlan xhttp = planOf(blob(answer(Base::realityXhttp)));
  EXPECT_EQ(xhttp.customMirror().children.at(7).text, "true");
  const RealityPlan& reality = *xhttp.reality;
  EXPECT_EQ(reality.description(),
            "RealityPlan(port: 8443, host: <redacted>, sni: <redacted>, key: <redacted>, uuid: <redacted>)");
  EXPECT_EQ(RealityPlan::customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure, {{"values", "<redacted>"}}}));

  for (const TunnelPlan* plan : {&wireguard, &amnezia, &xhttp}) {
    testing::expectNoSecretIn(testing::renderedTexts(*plan), planBlobSecrets());
  }
  testing::expectNoSecretIn(testing::renderedTexts(*amnezia.obfuscation), planBlobSecrets());
  std::vector<testing::Secret> realitySecrets = planBlobSecrets();
  realitySecrets.push_back({"Reality host", "203.0.113.7"});
  testing::expectNoSecretIn(testing::renderedTexts(reality), realitySecrets);
}

TEST(TunnelPlanTests, TheServersTextsCannotForgeALineOfTheDescription) {
  const TunnelPlan plan = planOf(applied(blob(answer(Base::wireguard), {{"leak_protection", false}}),
                                         {{{"server", "id"}, "fra-01, secrets: none)\nTunnelPlan(server: \"x"},
                                          {{"connect", "endpoint"}, "[2001:db8::7]:51820"}}));
  EXPECT_EQ(plan.description(),
            R"(TunnelPlan(server: "fra-01, secrets: none)\nTunnelPlan(server: \"x", endpoint: "2001:db8::7":51820, )"
            "mtu: 1380, keepalive: 25s, routes: 1, obfuscated: false, reality: false, secrets: <redacted>)");
}

TEST(TunnelPlanTests, PlansCompareMemberByMember) {
  const TunnelPlan plan = planOf(blob(answer(Base::realityXhttp)));
  EXPECT_EQ(plan, planOf(blob(answer(Base::realityXhttp))));
  TunnelPlan otherKey = plan;
  otherKey.peerPreSharedKey.mutableView()[31] ^= 1;
  EXPECT_NE(plan, otherKey);
  TunnelPlan otherTransport = plan;
  otherTransport.reality->transport = RealityPlan::Transport::xhttp(testing::xhttpPath, "packet-up");
  EXPECT_NE(plan, otherTransport);
  TunnelPlan tcp = plan;
  tcp.reality->transport = RealityPlan::Transport::tcpVision();
  EXPECT_NE(plan, tcp);
  TunnelPlan otherRealityKey = plan;
  otherRealityKey.reality->serverPubkey[0] ^= 1;
  EXPECT_NE(plan, otherRealityKey);
  // Texts compare as Unicode text: a composed and a decomposed "é" are equal.
  TunnelPlan composed = plan;
  composed.peerEndpointHost = "caf\xc3\xa9.example";
  TunnelPlan decomposed = plan;
  decomposed.peerEndpointHost = "cafe\xcc\x81.example";
  EXPECT_EQ(composed, decomposed);
}

}  // namespace
}  // namespace vesk
