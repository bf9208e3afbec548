// Device calls whose task is cancelled while the control plane holds the
// connection without answering end as cancelled, never as unreachable.

#include <string>

#include <gtest/gtest.h>

#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::blockingCallCancelledAtThePeer;
using testing::TaskRunner;

TEST(DeviceCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnreachable) {
  testing::SignedInRig rig;
  testing::SilentPeer peer;
  const ControlPlaneClient client = testing::silentClient(rig, peer);
  const DeviceKey& key = *rig.keys->key;

  auto revoked = blockingCallCancelledAtThePeer(
      rig, peer, [&client, &key] { return revokeDevice(client, "device-2", "bearer", key, "", testing::rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(revoked), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
