// A tunnel call whose task is cancelled while the control plane holds the
// connection without answering ends as cancelled, through the
// authenticated wrapper as the app runs it, never as an unavailable outcome.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/wire/TunnelCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::TaskRunner;

TEST(TunnelCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnavailable) {
  testing::SignedInRig rig;
  testing::SilentPeer peer;
  rig.signInDevice();
  const ControlPlaneClient client = testing::silentClient(rig, peer);
  const DeviceKey& key = *rig.keys->key;

  const AuthenticatedControlPlane::Operation<std::vector<ServerNode>> list = [&client, &key](std::string bearer) {
    return testing::detail::onNetworkTask(
        [&client, &key, bearer] { return servers(client, bearer, key, "", testing::rigServerUnix); });
  };
  auto nodes = testing::cancelledAtThePeer(rig, peer, rig.wrapper.perform(list));
  EXPECT_THROW((void)TaskRunner::await(nodes), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
