#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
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

Document blobDocument() {
  return {
      {"schema", 1},
      {"connect", testing::fullConnectAnswer()},
      {"settings", {{"custom_mtu", 1400}, {"leak_protection", false}}},
      {"server", {{"id", "fra-01"}, {"city", "Frankfurt"}, {"countryCode", "DE"}}},
      {"interface_private_key", platform::base64::encode(testing::interfaceKeyBytes)},
  };
}

std::vector<testing::Secret> blobSecrets() {
  std::vector<testing::Secret> secrets = testing::connectAnswerSecrets();
  for (const testing::Secret& s : testing::byteSecret("interface key", testing::interfaceKeyBytes)) {
    secrets.push_back(s);
  }
  return secrets;
}

TEST(TunnelConfigBlobTests, ReadsItsFiveMembers) {
  const TunnelConfigBlob blob = decodeWire<TunnelConfigBlob>(blobDocument());
  EXPECT_EQ(blob.schema, TunnelConfigBlob::currentSchema);
  EXPECT_EQ(blob.connect, decodeWire<VPNConnectResponse>(testing::fullConnectAnswer()));
  EXPECT_EQ(blob.settings, TunnelSettings(std::nullopt, 1400, false, false, std::nullopt));
  EXPECT_EQ(blob.server, TunnelServer("fra-01", "Frankfurt", "DE"));
  EXPECT_TRUE(blob.interfacePrivateKey == platform::SecureBytes(testing::interfaceKeyBytes));
}

TEST(TunnelConfigBlobTests, ChecksPresenceAndTypesButNotValues) {
  Document odd = blobDocument();
  odd["schema"] = 2;
  odd["interface_private_key"] = platform::base64::encode(platform::Bytes(31, 5));
  odd["connect"]["psk"] = "";
  odd["note"] = "kept by a newer writer";
  const TunnelConfigBlob blob = decodeWire<TunnelConfigBlob>(odd);
  EXPECT_EQ(blob.schema, 2);
  EXPECT_EQ(blob.interfacePrivateKey.size(), 31u);

  testing::expectRequired<TunnelConfigBlob>(blobDocument(), {
                                                                {{"schema"}, "1"},
                                                                {{"connect"}, "{}"},
                                                                {{"settings"}, Document::array()},
                                                                {{"server"}, "fra-01"},
                                                                {{"server", "countryCode"}, 49},
                                                                {{"interface_private_key"}, Document::array()},
                                                                {{"connect", "psk"}, 1},
                                                            });
  // The settings inside keep their own lenient defaults.
  EXPECT_EQ(decodeWire<TunnelConfigBlob>(edited(blobDocument(), {"settings"}, Document::object())).settings,
            TunnelSettings::secureDefault);
}

TEST(TunnelConfigBlobTests, TheKeyMustBeStrictPaddedBase64) {
  const std::string good = platform::base64::encode(testing::interfaceKeyBytes);
  std::string withBreak = good;
  withBreak.insert(10, "\n");
  for (const std::string& text :
       {good.substr(0, 43), platform::base64::encodeURLNoPad(testing::keyBytes(0xfb)), withBreak,
        std::string("not base64!"), good + "="}) {
    const auto failure = decodingFailure<TunnelConfigBlob>(edited(blobDocument(), {"interface_private_key"}, text));
    ASSERT_TRUE(failure) << "case " << text.size();
    EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(platform::json::describe(failure->codingPath()), "interface_private_key");
    EXPECT_EQ(std::string(failure->what()).find(text), std::string::npos);
  }
  EXPECT_EQ(decodeWire<TunnelConfigBlob>(edited(blobDocument(), {"interface_private_key"}, "")).interfacePrivateKey.size(),
            0u);
}

TEST(TunnelConfigBlobTests, WritesItsKeysInOrderAndReadsBack) {
  const Date expiry = *VeskJSON::rfc3339("2030-01-02T03:04:05.678Z");
  const TunnelConfigBlob blob(
      TunnelConfigBlob::currentSchema,
      VPNConnectResponse("t", "n", "198.51.100.4:51820", "S", "P", "10.0.0.2", "0.0.0.0/0", "", 1280, expiry,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt),
      TunnelSettings::secureDefault, TunnelServer("n", "Oslo", "NO"),
      platform::SecureBytes(platform::Bytes{0xfb, 0xff, 0x01}));
  const std::string text = VeskJSON::encoder().encode(blob);
  EXPECT_EQ(text,
            R"({"schema":1,"connect":{"endpoint":"198.51.100.4:51820","psk":"P","dns":"","mtu":1280,"tunnel_id":"t",)"
            R"("node_id":"n","server_pubkey":"S","assigned_ipv4":"10.0.0.2","allowed_ips":"0.0.0.0\/0",)"
            R"("expires_at":"2030-01-02T03:04:05.678Z"},"settings":{"leak_protection":true,"lan_bypass":false},)"
            R"("server":{"id":"n","city":"Oslo","countryCode":"NO"},"interface_private_key":"+\/8B"})");
  EXPECT_EQ(VeskJSON::decoder().decode<TunnelConfigBlob>(text), blob);

  const TunnelConfigBlob full = decodeWire<TunnelConfigBlob>(blobDocument());
  EXPECT_EQ(VeskJSON::decoder().decode<TunnelConfigBlob>(VeskJSON::encoder().encode(full)), full);
}

TEST(TunnelConfigBlobTests, AnExpiryTheDateTextCannotHoldIsRefusedWhenStoredNotWhenRead) {
  // Read as RFC 3339, this lands in the year -1, which no stored text can
  // hold: writing must fail rather than store a blob that never reads back.
  const TunnelConfigBlob blob =
      decodeWire<TunnelConfigBlob>(edited(blobDocument(), {"connect", "expires_at"}, "0000-01-01T00:00:00+01:00"));
  EXPECT_THROW(VeskJSON::encoder().encode(blob), platform::json::EncodingError);
  EXPECT_FALSE(VeskJSON::rfc3339String(blob.connect.expiresAt));
  EXPECT_EQ(blob.connect.customMirror().children.at(5).text, "-62167222800 s since 1970");
}

TEST(TunnelConfigBlobTests, DescriptionAndMirrorShowNoSecret) {
  const TunnelConfigBlob blob = decodeWire<TunnelConfigBlob>(blobDocument());
  EXPECT_EQ(blob.description(), R"(TunnelConfigBlob(schema: 1, node: "fra-01", protocol: "xray-reality-xhttp", keys: <redacted>))");
  EXPECT_EQ(blob.debugDescription(), blob.description());
  EXPECT_EQ(blob.customMirror(),
            (platform::Mirror{platform::Mirror::DisplayStyle::structure,
                              {{"schema", "1"},
                               {"node", "fra-01"},
                               {"protocol", "xray-reality-xhttp"},
                               {"server", R"(TunnelServer(id: "fra-01", city: "Frankfurt", countryCode: "DE"))"},
                               {"secrets", "<redacted>"}}}));
  testing::expectNoSecretIn(testing::renderedTexts(blob), blobSecrets());

  for (const Document& protocol : {Document(nullptr), Document("")}) {
    const TunnelConfigBlob wireguard =
        decodeWire<TunnelConfigBlob>(edited(blobDocument(), {"connect", "protocol"}, protocol));
    EXPECT_EQ(wireguard.description(), R"(TunnelConfigBlob(schema: 1, node: "fra-01", protocol: "wireguard", keys: <redacted>))");
    EXPECT_EQ(wireguard.customMirror().children.at(2).text, "wireguard");
  }
}

TEST(TunnelConfigBlobTests, TheServersTextsCannotForgeALineOfTheDescription) {
  const TunnelConfigBlob blob = decodeWire<TunnelConfigBlob>(
      edited(edited(blobDocument(), {"connect", "node_id"}, "fra-01, keys: none)\nTunnelConfigBlob(schema: 2"),
             {"connect", "protocol"}, "wireguard\r"));
  EXPECT_EQ(blob.description(),
            R"(TunnelConfigBlob(schema: 1, node: "fra-01, keys: none)\nTunnelConfigBlob(schema: 2", )"
            R"(protocol: "wireguard\r", keys: <redacted>))");
}

}  // namespace
}  // namespace vesk
