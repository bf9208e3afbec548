#include "VeskKit/tunnel_config/plan/RealityXrayConfig.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

using Transport = RealityPlan::Transport;

RealityPlan plan(Transport transport, std::string host = "203.0.113.7") {
  return RealityPlan(std::move(host), 8443, testing::realitySNI, testing::realityKeyBytes, testing::realityUUID,
                     std::move(transport), "firefox");
}

TEST(RealityXrayConfigTests, WritesTcpWithVision) {
  EXPECT_EQ(RealityXrayConfig::outboundTag, "out-reality");
  EXPECT_EQ(RealityXrayConfig::json(plan(Transport::tcpVision()), 1380),
            R"({"inbounds":[{"port":0,"protocol":"tun","settings":{"MTU":1380,"name":"utun"},"tag":"in-tun"}],)"
            R"("log":{"loglevel":"none"},)"
            R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.7","port":8443,)"
            R"("users":[{"encryption":"none","flow":"xtls-rprx-vision","id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}]}]},)"
            R"("streamSettings":{"network":"tcp","realitySettings":{"fingerprint":"firefox",)"
            R"("publicKey":"QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8","serverName":"hidden-origin.example.net",)"
            R"("shortId":"","spiderX":"\/"},"security":"reality"},"tag":"out-reality"}],)"
            R"("policy":{"levels":{"0":{"bufferSize":4,"connIdle":120}}}})");
}

TEST(RealityXrayConfigTests, WritesXhttpWithAnEmptyFlow) {
  EXPECT_EQ(RealityXrayConfig::json(plan(Transport::xhttp(testing::xhttpPath, "packet-up")), 1280),
            R"({"inbounds":[{"port":0,"protocol":"tun","settings":{"MTU":1280,"name":"utun"},"tag":"in-tun"}],)"
            R"("log":{"loglevel":"none"},)"
            R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.7","port":8443,)"
            R"("users":[{"encryption":"none","flow":"","id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}]}]},)"
            R"("streamSettings":{"network":"xhttp","realitySettings":{"fingerprint":"firefox",)"
            R"("publicKey":"QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8","serverName":"hidden-origin.example.net",)"
            R"("shortId":"","spiderX":"\/"},"security":"reality",)"
            R"("xhttpSettings":{"mode":"packet-up","path":"\/0123456789abcdef","xmux":{"maxConnections":1}}},)"
            R"("tag":"out-reality"}],)"
            R"("policy":{"levels":{"0":{"bufferSize":4,"connIdle":120}}}})");
}

TEST(RealityXrayConfigTests, WritesTheSameBytesForTheSameArguments) {
  for (const RealityPlan& p : {plan(Transport::tcpVision()), plan(Transport::xhttp(testing::xhttpPath, "stream-up"))}) {
    EXPECT_EQ(RealityXrayConfig::json(p, 1400), RealityXrayConfig::json(RealityPlan(p), 1400));
  }
}

TEST(RealityXrayConfigTests, WritesKeyHostAndMTUAsThePlanHasThem) {
  // Standard base64 of this key holds "+" and "/" and ends in "=".
  platform::Bytes key;
  for (int i = 0; i < 10; ++i) key.insert(key.end(), {0xfb, 0xff, 0xbf});
  key.insert(key.end(), {0xfb, 0xef});
  ASSERT_EQ(key.size(), 32u);
  RealityPlan ipv6 = plan(Transport::tcpVision(), "2001:db8::7");
  ipv6.serverPubkey = key;

  for (const std::int64_t mtu : {std::int64_t{9000}, std::int64_t{576}, std::int64_t{-1}}) {
    const nlohmann::json document = nlohmann::json::parse(RealityXrayConfig::json(ipv6, mtu));
    EXPECT_EQ(document["inbounds"][0]["settings"]["MTU"], mtu);
    EXPECT_EQ(document["outbounds"][0]["settings"]["vnext"][0]["address"], "2001:db8::7");
    EXPECT_EQ(document["outbounds"][0]["streamSettings"]["realitySettings"]["publicKey"],
              "-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_--8");
  }
}

TEST(RealityXrayConfigTests, TextThatIsNotUTF8IsReplacedNotRefused) {
  // Only a plan built by hand can hold such text; the writer still cannot fail.
  const std::string document = RealityXrayConfig::json(plan(Transport::tcpVision(), "host\xff"), 1380);
  EXPECT_NE(document.find(R"("address":"host)" "\xef\xbf\xbd" R"(")"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(document));
}

}  // namespace
}  // namespace vesk
