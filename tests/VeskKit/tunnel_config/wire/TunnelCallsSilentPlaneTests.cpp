// A tunnel call whose task is cancelled while the control plane holds the
// connection without answering ends as cancelled, through the
// authenticated wrapper as the app runs it, never as an unavailable outcome.

#include <string>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/wire/TunnelCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

TEST(TunnelCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnavailable) {
  testing::SilentPlane plane;
  const ControlPlaneClient& client = plane.client;
  const DeviceKey& key = plane.key;

  auto nodes = plane.cancelledThroughTheWrapper(
      [&](const std::string& bearer) { return servers(client, bearer, key, "", testing::rigServerUnix); });
  EXPECT_THROW((void)testing::TaskRunner::await(nodes), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
