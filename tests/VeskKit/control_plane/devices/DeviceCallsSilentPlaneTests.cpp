// A device call whose task is cancelled while the control plane holds the
// connection without answering ends as cancelled, never as unreachable.

#include <gtest/gtest.h>

#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

TEST(DeviceCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnreachable) {
  testing::SilentPlane plane;
  const ControlPlaneClient& client = plane.client;
  const DeviceKey& key = plane.key;

  auto revoked = plane.cancelledCall(
      [&] { return revokeDevice(client, "device-2", "bearer", key, "", testing::rigServerUnix); });
  EXPECT_THROW((void)testing::TaskRunner::await(revoked), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
