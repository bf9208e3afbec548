#include "VeskKit/tunnel_config/wire/VPNConnectResponse.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/TunnelProtocolName.hpp"
#include "platform/net/Base64.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using testing::Document;
using testing::decodeWire;
using testing::decodingFailure;
using testing::edited;
using testing::fullConnectAnswer;

// The answer without any optional member.
Document bareAnswer() {
  Document answer = fullConnectAnswer();
  for (const char* key : {"protocol", "entry_node_id", "awg", "reality"}) answer.erase(key);
  return answer;
}

VPNConnectResponse answer(const Document& document) {
  return decodeWire<VPNConnectResponse>(document);
}

TEST(VPNConnectResponseTests, ReadsEveryMember) {
  const VPNConnectResponse r = answer(fullConnectAnswer());
  EXPECT_EQ(r.tunnelID, "tun-8842");
  EXPECT_EQ(r.nodeID, "fra-01");
  EXPECT_EQ(r.endpoint, "203.0.113.7:51820");
  EXPECT_EQ(r.serverPubkey, platform::base64::encode(testing::wgServerKeyBytes));
  EXPECT_EQ(r.psk, platform::base64::encode(testing::pskBytes));
  EXPECT_EQ(r.assignedIPv4, "10.66.0.12");
  EXPECT_EQ(r.allowedIPs, "0.0.0.0/0");
  EXPECT_EQ(r.dns, "10.66.0.1");
  EXPECT_EQ(r.mtu, 1380);
  EXPECT_EQ(r.expiresAt, VeskJSON::rfc3339("2030-01-02T03:04:05.678Z"));
  EXPECT_EQ(r.negotiatedProtocol, "xray-reality-xhttp");
  EXPECT_EQ(r.entryNodeID, "ams-02");
  ASSERT_TRUE(r.awg);
  EXPECT_EQ(r.awg->listenPort, 51821);
  EXPECT_EQ(r.awg->params, AWGParams(117, 433, 977, 141, 139, 1234567891, 1987654321, 1122334455, 1555666777));
  ASSERT_TRUE(r.reality);
  EXPECT_EQ(r.reality->listenPort, 8443);
  EXPECT_EQ(r.reality->sni, testing::realitySNI);
  EXPECT_EQ(r.reality->serverPubkey, platform::base64::encodeURLNoPad(testing::realityKeyBytes));
  EXPECT_EQ(r.reality->uuid, testing::realityUUID);
  EXPECT_EQ(r.reality->fingerprint, "firefox");
  ASSERT_TRUE(r.reality->xhttp);
  EXPECT_TRUE(*r.reality->xhttp == RealityXhttpBlock(testing::xhttpPath, "stream-one"));
}

TEST(VPNConnectResponseTests, EveryRequiredMemberMissingNullOrWrongTypedFailsTheWholeAnswer) {
  testing::expectRequired<VPNConnectResponse>(
      fullConnectAnswer(),
      {
          {{"tunnel_id"}, 1},
          {{"node_id"}, true},
          {{"endpoint"}, Document::array()},
          {{"server_pubkey"}, Document::object()},
          {{"psk"}, 32},
          {{"assigned_ipv4"}, 10},
          {{"allowed_ips"}, Document::array({"0.0.0.0/0"})},
          {{"dns"}, false},
          {{"mtu"}, "1380"},
          {{"expires_at"}, 1893553445},
          {{"awg", "listen_port"}, "51821"},
          {{"awg", "params"}, Document::array()},
          {{"awg", "params", "jc"}, "117"},
          {{"awg", "params", "jmin"}, true},
          {{"awg", "params", "jmax"}, Document::object()},
          {{"awg", "params", "s1"}, "141"},
          {{"awg", "params", "s2"}, Document::array()},
          {{"awg", "params", "h1"}, "1234567891"},
          {{"awg", "params", "h2"}, false},
          {{"awg", "params", "h3"}, "h3"},
          {{"awg", "params", "h4"}, Document::array({1})},
          {{"reality", "listen_port"}, "8443"},
          {{"reality", "sni"}, 1},
          {{"reality", "server_pubkey"}, Document::array()},
          {{"reality", "uuid"}, Document::object()},
          {{"reality", "xhttp", "path"}, 16},
          {{"reality", "xhttp", "xhttp_mode"}, true},
      });
}

TEST(VPNConnectResponseTests, EmptyBlocksFailBecauseTheirMembersAreRequired) {
  for (const testing::KeyPath& path : {testing::KeyPath{"awg"}, testing::KeyPath{"reality"},
                                       testing::KeyPath{"reality", "xhttp"}, testing::KeyPath{"awg", "params"}}) {
    const auto failure = decodingFailure<VPNConnectResponse>(edited(fullConnectAnswer(), path, Document::object()));
    ASSERT_TRUE(failure) << testing::joined(path);
    EXPECT_EQ(failure->kind(), DecodingErrorKind::keyNotFound) << testing::joined(path);
  }
}

TEST(VPNConnectResponseTests, OptionalMembersMissingOrNullReadAsAbsent) {
  const VPNConnectResponse missing = answer(bareAnswer());
  Document nulled = bareAnswer();
  for (const char* key : {"protocol", "entry_node_id", "awg", "reality"}) nulled[key] = nullptr;
  const VPNConnectResponse null = answer(nulled);
  for (const VPNConnectResponse* r : {&missing, &null}) {
    EXPECT_FALSE(r->negotiatedProtocol);
    EXPECT_FALSE(r->entryNodeID);
    EXPECT_FALSE(r->awg);
    EXPECT_FALSE(r->reality);
  }
  EXPECT_EQ(missing, null);

  Document inner = fullConnectAnswer();
  inner["reality"]["fingerprint"] = nullptr;
  inner["reality"].erase("xhttp");
  const VPNConnectResponse bareReality = answer(inner);
  EXPECT_FALSE(bareReality.reality->fingerprint);
  EXPECT_FALSE(bareReality.reality->xhttp);

  for (const testing::KeyPath& path :
       {testing::KeyPath{"protocol"}, testing::KeyPath{"entry_node_id"}, testing::KeyPath{"awg"},
        testing::KeyPath{"reality"}, testing::KeyPath{"reality", "fingerprint"}, testing::KeyPath{"reality", "xhttp"}}) {
    const auto failure = decodingFailure<VPNConnectResponse>(edited(fullConnectAnswer(), path, 5));
    ASSERT_TRUE(failure) << testing::joined(path);
    EXPECT_EQ(failure->kind(), DecodingErrorKind::typeMismatch) << testing::joined(path);
    EXPECT_EQ(platform::json::describe(failure->codingPath()), testing::joined(path));
  }
}

TEST(VPNConnectResponseTests, ValuesAreNotRangeCheckedAndUnknownKeysAreIgnoredAtEveryLevel) {
  Document odd = fullConnectAnswer();
  odd["mtu"] = -9000;
  odd["awg"]["params"]["jc"] = 0;
  odd["awg"]["params"]["h1"] = 9223372036854775807LL;
  odd["awg"]["params"]["h2"] = -9223372036854775807LL - 1;
  odd["reality"]["listen_port"] = 0;
  odd["reality"]["sni"] = "";
  odd["psk"] = "not base64";
  odd["protocol"] = "ipsec";
  odd["version"] = 3;
  odd["awg"]["note"] = "x";
  odd["awg"]["params"]["h5"] = 9;
  odd["reality"]["short_id"] = "ab";
  odd["reality"]["xhttp"]["extra"] = Document::array();
  const VPNConnectResponse r = answer(odd);
  EXPECT_EQ(r.mtu, -9000);
  EXPECT_EQ(r.awg->params.jc, 0);
  EXPECT_EQ(r.awg->params.h1, INT64_MAX);
  EXPECT_EQ(r.awg->params.h2, INT64_MIN);
  EXPECT_EQ(r.reality->listenPort, 0);
  EXPECT_EQ(r.negotiatedProtocol, "ipsec");

  // Integers are 64-bit: a whole number written with a fraction still reads,
  // anything that is no 64-bit integer does not.
  EXPECT_EQ(answer(edited(fullConnectAnswer(), {"mtu"}, 1380.0)).mtu, 1380);
  for (const Document& bad : {Document(1380.5), Document(9223372036854775808ULL), Document(1e19)}) {
    const auto failure = decodingFailure<VPNConnectResponse>(edited(fullConnectAnswer(), {"mtu"}, bad));
    ASSERT_TRUE(failure) << bad.dump();
    EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << bad.dump();
  }
}

TEST(VPNConnectResponseTests, ExpiryThatIsNoRFC3339TextFailsWithTheKitDecodersError) {
  const auto failure = decodingFailure<VPNConnectResponse>(edited(fullConnectAnswer(), {"expires_at"}, "tomorrow"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted);
  EXPECT_EQ(failure->debugDescription(), "expected RFC 3339 date, got \"tomorrow\"");
  EXPECT_EQ(platform::json::describe(failure->codingPath()), "expires_at");
  EXPECT_EQ(answer(edited(fullConnectAnswer(), {"expires_at"}, "2030-01-02T03:04:05Z")).expiresAt,
            VeskJSON::rfc3339("2030-01-02T03:04:05Z"));
}

TEST(VPNConnectResponseTests, EffectiveProtocolFallsBackToWireGuardOnlyWhenNoneIsNamed) {
  struct Case {
    std::optional<Document> protocol;
    const char* expected;
  } cases[] = {
      {std::nullopt, "wireguard"},   {Document(nullptr), "wireguard"}, {Document(""), "wireguard"},
      {"amneziawg", "amneziawg"},    {"xray-reality", "xray-reality"}, {"AmneziaWG", "AmneziaWG"},
      {"quic-tunnel", "quic-tunnel"}, {" ", " "},
  };
  for (const Case& c : cases) {
    const VPNConnectResponse r = answer(edited(bareAnswer(), {"protocol"}, c.protocol));
    EXPECT_EQ(r.effectiveProtocol(), c.expected) << (c.protocol ? c.protocol->dump() : "(missing)");
  }
  EXPECT_EQ(TunnelProtocolName::wireguard, "wireguard");
  EXPECT_EQ(TunnelProtocolName::amneziawg, "amneziawg");
  EXPECT_EQ(TunnelProtocolName::xrayReality, "xray-reality");
  EXPECT_EQ(TunnelProtocolName::xrayRealityXhttp, "xray-reality-xhttp");
}

TEST(VPNConnectResponseTests, WireGuardKeysAreStrictStandardBase64OfExactly32Bytes) {
  using platform::base64::encode;
  const platform::Bytes key = testing::keyBytes(0x01);
  const std::string text = encode(key);
  std::string withBreak = text;
  withBreak.insert(20, "\n");
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {text, true},
      {encode(testing::keyBytes(0xfb)), true},  // "+" and "/" belong to the alphabet
      {text.substr(0, 43), false},              // pad missing
      {encode(platform::Bytes(31, 7)), false},
      {encode(platform::Bytes(33, 7)), false},
      {"", false},
      {withBreak, false},
      {" " + text, false},
      {platform::base64::encodeURLNoPad(testing::keyBytes(0xfb)), false},
  };
  for (const Case& c : cases) {
    Document document = bareAnswer();
    document["server_pubkey"] = c.text;
    document["psk"] = c.text;
    const VPNConnectResponse r = answer(document);
    EXPECT_EQ(r.wireGuardServerKey().has_value(), c.accepted) << "case " << (&c - cases);
    EXPECT_EQ(r.preSharedKey().has_value(), c.accepted) << "case " << (&c - cases);
  }
  const VPNConnectResponse r = answer(fullConnectAnswer());
  EXPECT_EQ(r.wireGuardServerKey(), testing::wgServerKeyBytes);
  EXPECT_TRUE(r.preSharedKey() == platform::SecureBytes(testing::pskBytes));
}

TEST(VPNConnectResponseTests, WritesItsKeysInItsOwnOrderLeavingAbsentMembersOut) {
  const Date expiry = *VeskJSON::rfc3339("2030-01-02T03:04:05.678Z");
  const VPNConnectResponse bare("t-1", "n-1", "198.51.100.4:51820", "S", "P", "10.0.0.2", "0.0.0.0/0", "", 1280,
                                expiry, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const std::string bareText = VeskJSON::encoder().encode(bare);
  EXPECT_EQ(bareText,
            R"({"endpoint":"198.51.100.4:51820","psk":"P","dns":"","mtu":1280,"tunnel_id":"t-1","node_id":"n-1",)"
            R"("server_pubkey":"S","assigned_ipv4":"10.0.0.2","allowed_ips":"0.0.0.0\/0",)"
            R"("expires_at":"2030-01-02T03:04:05.678Z"})");
  EXPECT_EQ(VeskJSON::decoder().decode<VPNConnectResponse>(bareText), bare);

  const VPNConnectResponse full(
      "t-1", "n-1", "198.51.100.4:51820", "S", "P", "10.0.0.2", "0.0.0.0/0", "10.0.0.1", 1280, expiry, "amneziawg",
      AWGConnectBlock(51821, AWGParams(1, 2, 3, 4, 5, 6, 7, 8, 9)),
      RealityConnectBlock(443, "a.example", "K", "U", "ios", RealityXhttpBlock("/p", "packet-up")), "e-1");
  const std::string fullText = VeskJSON::encoder().encode(full);
  EXPECT_EQ(fullText,
            R"({"endpoint":"198.51.100.4:51820","psk":"P","dns":"10.0.0.1","mtu":1280,)"
            R"("awg":{"params":{"jc":1,"jmin":2,"jmax":3,"s1":4,"s2":5,"h1":6,"h2":7,"h3":8,"h4":9},"listen_port":51821},)"
            R"("reality":{"sni":"a.example","uuid":"U","fingerprint":"ios","xhttp":{"path":"\/p","xhttp_mode":"packet-up"},)"
            R"("listen_port":443,"server_pubkey":"K"},)"
            R"("tunnel_id":"t-1","node_id":"n-1","server_pubkey":"S","assigned_ipv4":"10.0.0.2",)"
            R"("allowed_ips":"0.0.0.0\/0","expires_at":"2030-01-02T03:04:05.678Z","protocol":"amneziawg",)"
            R"("entry_node_id":"e-1"})");
  EXPECT_EQ(VeskJSON::decoder().decode<VPNConnectResponse>(fullText), full);

  const RealityConnectBlock bareReality(443, "a.example", "K", "U", std::nullopt, std::nullopt);
  EXPECT_EQ(VeskJSON::encoder().encode(bareReality),
            R"({"sni":"a.example","uuid":"U","listen_port":443,"server_pubkey":"K"})");
}

TEST(VPNConnectResponseTests, AStoredAnswerReadsBackToTheMillisecond) {
  Document document = fullConnectAnswer();
  document["expires_at"] = "2030-01-02T03:04:05.678912Z";
  const VPNConnectResponse received = answer(document);
  const VPNConnectResponse stored = VeskJSON::decoder().decode<VPNConnectResponse>(VeskJSON::encoder().encode(received));
  EXPECT_EQ(VeskJSON::rfc3339String(stored.expiresAt), "2030-01-02T03:04:05.678Z");
  EXPECT_EQ(stored,
            VPNConnectResponse(received.tunnelID, received.nodeID, received.endpoint, received.serverPubkey,
                               received.psk, received.assignedIPv4, received.allowedIPs, received.dns, received.mtu,
                               stored.expiresAt, received.negotiatedProtocol, received.awg, received.reality,
                               received.entryNodeID));
}

TEST(VPNConnectResponseTests, DescriptionsAndMirrorsShowNoSecret) {
  const VPNConnectResponse r = answer(fullConnectAnswer());
  EXPECT_EQ(r.description(),
            R"(VPNConnectResponse(node: "fra-01", protocol: "xray-reality-xhttp", endpoint: "203.0.113.7:51820", )"
            R"(mtu: 1380, secrets: <redacted>))");
  EXPECT_EQ(r.debugDescription(), r.description());
  EXPECT_EQ(r.customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                              {{"tunnelID", "tun-8842"},
                               {"nodeID", "fra-01"},
                               {"endpoint", "203.0.113.7:51820"},
                               {"effectiveProtocol", "xray-reality-xhttp"},
                               {"mtu", "1380"},
                               {"expiresAt", "2030-01-02T03:04:05.678Z"},
                               {"secrets", "<redacted>"}}}));
  EXPECT_EQ(answer(bareAnswer()).description(),
            R"(VPNConnectResponse(node: "fra-01", protocol: "wireguard", endpoint: "203.0.113.7:51820", )"
            R"(mtu: 1380, secrets: <redacted>))");

  EXPECT_EQ(r.awg->description(), "AWGConnectBlock(listenPort: 51821, params: <redacted>)");
  EXPECT_EQ(r.awg->customMirror(), (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                                                     {{"listenPort", "51821"}, {"params", "<redacted>"}}}));
  EXPECT_EQ(r.awg->params.description(), "AWGParams(<redacted: 9 obfuscation parameters>)");
  EXPECT_EQ(r.awg->params.customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure, {{"values", "<redacted>"}}}));
  EXPECT_EQ(r.reality->description(),
            "RealityConnectBlock(listenPort: 8443, sni: <redacted>, key: <redacted>, uuid: <redacted>)");
  EXPECT_EQ(r.reality->customMirror(), (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                                                         {{"listenPort", "8443"}, {"rest", "<redacted>"}}}));

  const auto secrets = testing::connectAnswerSecrets();
  testing::expectNoSecretIn(testing::renderedTexts(r), secrets);
  testing::expectNoSecretIn(testing::renderedTexts(*r.awg), secrets);
  testing::expectNoSecretIn(testing::renderedTexts(r.awg->params), secrets);
  testing::expectNoSecretIn(testing::renderedTexts(*r.reality), secrets);
  testing::expectNoSecretIn({::testing::PrintToString(r.awg), ::testing::PrintToString(r.reality)}, secrets);
}

TEST(VPNConnectResponseTests, TheServersTextsCannotForgeALineOfTheDescription) {
  const VPNConnectResponse r = answer(edited(
      edited(edited(bareAnswer(), {"node_id"}, "fra-01, mtu: 9000)\nVPNConnectResponse(node: x"), {"protocol"},
             "wireguard\r"),
      {"endpoint"}, "203.0.113.7:51820\x1b[2K"));
  EXPECT_EQ(r.description(),
            R"(VPNConnectResponse(node: "fra-01, mtu: 9000)\nVPNConnectResponse(node: x", protocol: "wireguard\r", )"
            R"(endpoint: "203.0.113.7:51820\u{1b}[2K", mtu: 1380, secrets: <redacted>))");
}

}  // namespace
}  // namespace vesk
