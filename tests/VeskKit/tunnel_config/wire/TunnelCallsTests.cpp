// The tunnel calls through the real transport and signed pipeline, against
// the stand-in control plane's tunnel routes on loopback TLS.

#include "VeskKit/tunnel_config/wire/TunnelCalls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "VeskKit/tunnel_config/keychain/RealityDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/wire/KeyVerdict.hpp"
#include "platform/core/JSON.hpp"
#include "platform/net/Base64.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/TunnelSecrets.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInTunnelRoutes.hpp"

namespace vesk {
namespace {

using testing::StandInControlPlane;
using testing::StandInTunnels;
using Answer = StandInControlPlane::Answer;
using JSON = StandInControlPlane::JSON;

// 2027-01-01T00:00:00Z: inside the server clock's window.
using testing::rigServerUnix;

template <class E>
std::optional<E> thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& error) {
    return error;
  }
  ADD_FAILURE() << "nothing thrown";
  return std::nullopt;
}

class TunnelCallsTests : public ::testing::Test {
 protected:
  TunnelCallsTests() {
    rig.registerDevice("device-1", "token-1");
    testing::addTunnelRoutes(plane, tunnels);
    tunnels.addNode(StandInTunnels::node("fra-01", {"amneziawg", "wireguard"}));
    tunnels.addNode(StandInTunnels::node("ams-02", {"xray-reality", "xray-reality-xhttp"}));
  }

  // Each call signs with a fresh nonce of the stand-in and the clock's time.
  std::vector<ServerNode> listServers(const std::string& bearer = "token-1") {
    return servers(client, bearer, key, plane.issueNonce(), clock.unixSeconds());
  }
  WGKeyRegistration registerWG(platform::ByteView publicKey) {
    return registerWGKey(client, publicKey, "token-1", key, plane.issueNonce(), clock.unixSeconds());
  }
  void registerReality(platform::ByteView publicKey) {
    registerRealityKey(client, publicKey, "token-1", key, plane.issueNonce(), clock.unixSeconds());
  }
  VPNConnectResponse connect(const std::string& node, const std::optional<std::string>& protocol) {
    return vpnConnect(client, node, protocol, "token-1", key, plane.issueNonce(), clock.unixSeconds());
  }
  void release(const std::string& node) {
    disconnect(client, node, "token-1", key, plane.issueNonce(), clock.unixSeconds());
  }

  std::string lastBody() const { return plane.requests().back().body; }

  testing::SignedInRig rig{rigServerUnix};
  StandInControlPlane& plane = rig.plane;
  StandInTunnels tunnels;
  testing::SoftwareDeviceKey& key = *rig.keys->key;
  const ControlPlaneOrigin& origin = rig.origin;
  const ControlPlanePins pins{plane.pins()};
  ServerClock& clock = rig.clock;
  const ControlPlaneClient& client = rig.client;
  const std::shared_ptr<testing::InMemoryKeychain>& keychain = rig.keychain;
};

TEST_F(TunnelCallsTests, TheServerListIsFetchedInTheControlPlanesOrder) {
  const std::vector<ServerNode> nodes = listServers();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].nodeID, "fra-01");
  EXPECT_EQ(nodes[1].nodeID, "ams-02");
  EXPECT_EQ(nodes[1].protocols, (std::vector<std::string>{"xray-reality", "xray-reality-xhttp"}));
  EXPECT_EQ(nodes[0].cityName("ru"), "Франкфурт");
  EXPECT_EQ(nodes[0].proxy, std::nullopt);

  const auto request = plane.requests().back();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/v1/servers");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.header("Authorization"), "Bearer token-1");

  plane.script("GET", "/v1/servers", Answer::json(200, {{"servers", JSON::array()}}));
  EXPECT_TRUE(listServers().empty());
}

TEST_F(TunnelCallsTests, KeysFromTheKeychainRegisteredThenATunnelConnectedAndReleased) {
  const TunnelDeviceKeyStore wgStore("app.vesk.wgkey.v1", "active", std::nullopt, true, keychain);
  const RealityDeviceKeyStore realityStore("app.vesk.realitykey.v1", "active", std::nullopt, true, keychain);
  const TunnelDeviceKeyPair wgKey = wgStore.loadOrCreate();
  const TunnelDeviceKeyPair realityKey = realityStore.loadOrCreate();

  const WGKeyRegistration registration = registerWG(wgKey.publicKey);
  EXPECT_EQ(JSON::parse(lastBody()), (JSON{{"wg_public_key", wgKey.publicKeyBase64()}}));
  EXPECT_EQ(tunnels.wgKey("device-1"), wgKey.publicKeyBase64());
  registerReality(realityKey.publicKey);
  EXPECT_EQ(tunnels.realityKey("device-1"), realityKey.publicKeyBase64());

  const VPNConnectResponse amnezia = connect("fra-01", "amneziawg");
  EXPECT_EQ(lastBody(), R"({"node_id":"fra-01","protocol":"amneziawg"})");
  EXPECT_EQ(amnezia.nodeID, "fra-01");
  EXPECT_EQ(amnezia.effectiveProtocol(), "amneziawg");
  EXPECT_EQ(amnezia.assignedIPv4, registration.assignedIPv4);
  EXPECT_EQ(amnezia.wireGuardServerKey(), testing::keyBytes(0x10));
  ASSERT_TRUE(amnezia.awg);
  EXPECT_FALSE(amnezia.reality);

  const VPNConnectResponse reality = connect("ams-02", std::nullopt);
  EXPECT_EQ(lastBody(), R"({"node_id":"ams-02"})") << "no protocol key when none is asked for";
  EXPECT_EQ(reality.effectiveProtocol(), "xray-reality") << "the node's first";
  ASSERT_TRUE(reality.reality);
  EXPECT_EQ(tunnels.tunnels("device-1"), (std::set<std::string>{"ams-02", "fra-01"}));

  release("fra-01");
  EXPECT_EQ(lastBody(), R"({"node_id":"fra-01"})");
  EXPECT_EQ(tunnels.tunnels("device-1"), std::set<std::string>{"ams-02"});
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every call used its nonce";
}

TEST_F(TunnelCallsTests, TheStandInRefusesAConnectAsTheControlPlaneDoes) {
  const platform::Bytes publicKey = testing::keyBytes(0x01);
  EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("fra-01", "wireguard"); }),
            ControlPlaneError::wgKeyNotRegistered());
  try {
    connect("fra-01", std::nullopt);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::exception& error) {
    EXPECT_TRUE(KeyVerdict::matches(error, APIErrorCode::wgKeyNotRegistered)) << error.what();
    EXPECT_FALSE(KeyVerdict::matches(error, APIErrorCode::realityKeyNotRegistered)) << error.what();
  }
  registerWG(publicKey);
  EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("ams-02", "xray-reality-xhttp"); }),
            ControlPlaneError::realityKeyNotRegistered());
  EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("nowhere-9", std::nullopt); }),
            ControlPlaneError::nodeUnavailable(404, "node_not_found"));
  EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("fra-01", "carrier-pigeon"); }),
            ControlPlaneError::unexpectedStatus(400));
  tunnels.refuse("fra-01", 503, "node_full");
  EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("fra-01", "wireguard"); }),
            ControlPlaneError::nodeUnavailable(503, "node_full"));
  EXPECT_TRUE(tunnels.tunnels("device-1").empty());
}

TEST_F(TunnelCallsTests, AConnectRefusalIsMappedByStatusAndWord) {
  const struct {
    int status;
    std::string body;
    ControlPlaneError expected;
  } cases[] = {
      {400, R"({"error":"wg_key_not_registered"})", ControlPlaneError::wgKeyNotRegistered()},
      {400, R"({"error":"reality_key_not_registered"})", ControlPlaneError::realityKeyNotRegistered()},
      {400, R"({"error":"node_full"})", ControlPlaneError::unexpectedStatus(400)},
      {400, "wg_key_not_registered", ControlPlaneError::unexpectedStatus(400)},
      {400, R"({"error":"WG_KEY_NOT_REGISTERED"})", ControlPlaneError::unexpectedStatus(400)},
      {404, R"({"error":"node_not_found"})", ControlPlaneError::nodeUnavailable(404, "node_not_found")},
      {404, R"({"error":"node_full"})", ControlPlaneError::unexpectedStatus(404)},
      {404, R"({"error":"wg_key_not_registered"})", ControlPlaneError::unexpectedStatus(404)},
      {503, R"({"error":"node_not_ready"})", ControlPlaneError::nodeUnavailable(503, "node_not_ready")},
      {503, R"({"error":"node_full","detail":1})", ControlPlaneError::nodeUnavailable(503, "node_full")},
      {503, R"({"error":"node_unhealthy"})", ControlPlaneError::nodeUnavailable(503, "node_unhealthy")},
      {503, R"({"error":"node_incomplete"})", ControlPlaneError::nodeUnavailable(503, "node_incomplete")},
      {503, R"({"error":"node_not_found"})", ControlPlaneError::unexpectedStatus(503)},
      {503, "", ControlPlaneError::unexpectedStatus(503)},
      {503, R"({"error":null})", ControlPlaneError::unexpectedStatus(503)},
      {409, R"({"error":"node_not_found"})", ControlPlaneError::unexpectedStatus(409)},
      {500, R"({"error":"node_full"})", ControlPlaneError::unexpectedStatus(500)},
      {401, R"({"error":"invalid_token"})", ControlPlaneError::unexpectedStatus(401)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    Answer answer;
    answer.status = c.status;
    answer.body = c.body;
    plane.script("POST", "/v1/vpn/connect", answer);
    EXPECT_EQ(thrown<ControlPlaneError>([&] { connect("fra-01", "wireguard"); }), c.expected);
  }
}

TEST_F(TunnelCallsTests, TheOtherCallsThrowTheStatusWhateverTheBody) {
  const struct {
    const char* method;
    const char* path;
    std::function<void()> call;
  } calls[] = {
      {"GET", "/v1/servers", [this] { listServers(); }},
      {"POST", "/v1/devices/me/wg-key", [this] { registerWG(testing::keyBytes(1)); }},
      {"POST", "/v1/devices/me/reality-key", [this] { registerReality(testing::keyBytes(1)); }},
      {"POST", "/v1/vpn/disconnect", [this] { release("fra-01"); }},
  };
  const std::pair<int, const char*> answers[] = {
      {400, R"({"error":"wg_key_not_registered"})"},
      {404, R"({"error":"node_not_found"})"},
      {503, R"({"error":"node_full"})"},
      {500, "not json"},
      {304, ""},
  };
  for (const auto& call : calls) {
    for (const auto& [status, body] : answers) {
      SCOPED_TRACE(std::string(call.path) + " " + std::to_string(status));
      Answer answer;
      answer.status = status;
      answer.body = body;
      plane.script(call.method, call.path, answer);
      EXPECT_EQ(thrown<ControlPlaneError>(call.call), ControlPlaneError::unexpectedStatus(status));
    }
  }
  EXPECT_EQ(thrown<ControlPlaneError>([this] { listServers("token-unknown"); }),
            ControlPlaneError::unexpectedStatus(401))
      << "the stand-in's own refusal of the token";
}

TEST_F(TunnelCallsTests, ASuccessIsReadOnlyWhereTheCallHasAnAnswer) {
  for (const char* body : {"", "not json", R"({"ok":true})"}) {
    SCOPED_TRACE(body);
    Answer answer;
    answer.body = body;
    plane.script("POST", "/v1/devices/me/reality-key", answer);
    EXPECT_NO_THROW(registerReality(testing::keyBytes(1)));
    plane.script("POST", "/v1/vpn/disconnect", answer);
    EXPECT_NO_THROW(release("fra-01"));
  }

  const struct {
    const char* method;
    const char* path;
    const char* body;
    std::function<void()> call;
  } undecodable[] = {
      {"GET", "/v1/servers", "", [this] { listServers(); }},
      {"GET", "/v1/servers", R"({"servers":[{"node_id":"fra-01"}]})", [this] { listServers(); }},
      {"POST", "/v1/devices/me/wg-key", R"({"assigned_ipv4":null})", [this] { registerWG(testing::keyBytes(1)); }},
      {"POST", "/v1/vpn/connect", R"({"node_id":"fra-01"})", [this] { connect("fra-01", std::nullopt); }},
  };
  for (const auto& c : undecodable) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    Answer answer;
    answer.body = c.body;
    plane.script(c.method, c.path, answer);
    EXPECT_THROW(c.call(), platform::json::DecodingError);
  }
}

TEST_F(TunnelCallsTests, AKeyIsSentAsStandardBase64WhateverItsLength) {
  platform::Bytes publicKey(32, 0xfb);  // encodes with "+" and "/"
  registerWG(publicKey);
  const JSON sent = JSON::parse(lastBody());
  const std::string text = sent["wg_public_key"].get<std::string>();
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(text.back(), '=');
  EXPECT_NE(text.find_first_of("+/"), std::string::npos);
  EXPECT_EQ(text, platform::base64::encode(publicKey));

  const platform::Bytes shortKey(31, 0x07);
  EXPECT_EQ(thrown<ControlPlaneError>([&] { registerWG(shortKey); }), ControlPlaneError::unexpectedStatus(400))
      << "sent all the same; the stand-in refuses it";
  EXPECT_EQ(JSON::parse(lastBody())["wg_public_key"], platform::base64::encode(shortKey));
  EXPECT_EQ(thrown<ControlPlaneError>([&] { registerReality(shortKey); }), ControlPlaneError::unexpectedStatus(400));
  EXPECT_EQ(JSON::parse(lastBody())["reality_public_key"], platform::base64::encode(shortKey));
}

TEST_F(TunnelCallsTests, ThePipelinesErrorsPassThrough) {
  // A timestamp refusal that never moves the clock.
  plane.script("POST", "/v1/vpn/connect", Answer::error(401, StandInControlPlane::skewExceeded), StandInControlPlane::always);
  const auto skew = thrown<ControlPlaneError>([&] { connect("fra-01", std::nullopt); });
  ASSERT_TRUE(skew);
  EXPECT_EQ(skew->kind(), ControlPlaneError::Kind::clockSkew);

  // An origin without a host: the URL cannot be built, nothing is sent.
  const std::size_t sent = plane.requests().size();
  const ControlPlaneOrigin hostless = ControlPlaneOrigin::development("https", "");
  const ControlPlaneClient nowhere(hostless, pins, std::make_shared<PinnedCurlTransport>(hostless, pins, false),
                                   nullptr, clock);
  EXPECT_EQ(thrown<ControlPlaneOrigin::ValidationError>(
                [&] { disconnect(nowhere, "fra-01", "token-1", key, "", clock.unixSeconds()); }),
            ControlPlaneOrigin::ValidationError::missingURL());
  EXPECT_EQ(plane.requests().size(), sent);
}

}  // namespace
}  // namespace vesk
