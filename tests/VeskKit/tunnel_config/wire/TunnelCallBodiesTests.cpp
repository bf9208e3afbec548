// The bodies of the key registration, connect and disconnect calls, and the
// WireGuard registration's answer.

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/wire/KeyRegistration.hpp"
#include "VeskKit/tunnel_config/wire/VPNConnectRequest.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::Document;
using testing::decodeWire;

template <class T>
std::string written(const T& value) {
  return VeskJSON::encoder().encode(value);
}

TEST(TunnelCallBodiesTests, AreWrittenInTheirKeyOrderWithAnAbsentProtocolLeftOut) {
  EXPECT_EQ(written(VPNConnectRequest("fra-01", "amneziawg")), R"({"node_id":"fra-01","protocol":"amneziawg"})");
  EXPECT_EQ(written(VPNConnectRequest("fra-01", std::nullopt)), R"({"node_id":"fra-01"})");
  // Sent as given: an empty node and an unlisted word.
  EXPECT_EQ(written(VPNConnectRequest("", "carrier-pigeon")), R"({"node_id":"","protocol":"carrier-pigeon"})");
  EXPECT_EQ(written(VPNDisconnectRequest("fra-01")), R"({"node_id":"fra-01"})");
  EXPECT_EQ(written(WGKeyRegistrationRequest("hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=")),
            R"({"wg_public_key":"hSDwCYkwp1R0i33ctD73Wg2\/Og0mOBr066SpjqqbTmo="})");
  EXPECT_EQ(written(RealityKeyRegistrationRequest("k")), R"({"reality_public_key":"k"})");
  EXPECT_EQ(written(WGKeyRegistration("10.8.0.7")), R"({"assigned_ipv4":"10.8.0.7"})");
}

TEST(TunnelCallBodiesTests, ReadBackStrictlyIgnoringUnknownKeys) {
  EXPECT_EQ(decodeWire<VPNConnectRequest>({{"node_id", "fra-01"}, {"protocol", "wireguard"}, {"extra", 1}}),
            VPNConnectRequest("fra-01", "wireguard"));
  EXPECT_EQ(decodeWire<VPNConnectRequest>({{"node_id", "fra-01"}, {"protocol", nullptr}}),
            VPNConnectRequest("fra-01", std::nullopt));
  EXPECT_EQ(decodeWire<VPNConnectRequest>({{"node_id", "fra-01"}}), VPNConnectRequest("fra-01", std::nullopt));
  EXPECT_EQ(decodeWire<WGKeyRegistration>({{"assigned_ipv4", "10.8.0.7"}, {"dns", "10.8.0.1"}}),
            WGKeyRegistration("10.8.0.7"));

  testing::expectRequired<VPNConnectRequest>({{"node_id", "fra-01"}}, {{{"node_id"}, 7}});
  testing::expectRequired<VPNDisconnectRequest>({{"node_id", "fra-01"}}, {{{"node_id"}, false}});
  testing::expectRequired<WGKeyRegistrationRequest>({{"wg_public_key", "k"}}, {{{"wg_public_key"}, 1}});
  testing::expectRequired<RealityKeyRegistrationRequest>({{"reality_public_key", "k"}},
                                                         {{{"reality_public_key"}, Document::array()}});
  testing::expectRequired<WGKeyRegistration>({{"assigned_ipv4", "10.8.0.7"}}, {{{"assigned_ipv4"}, 10}});
  const auto wrongProtocol =
      testing::decodingFailure<VPNConnectRequest>({{"node_id", "fra-01"}, {"protocol", 3}});
  ASSERT_TRUE(wrongProtocol);
  EXPECT_EQ(wrongProtocol->kind(), platform::json::DecodingErrorKind::typeMismatch);
}

}  // namespace
}  // namespace vesk
