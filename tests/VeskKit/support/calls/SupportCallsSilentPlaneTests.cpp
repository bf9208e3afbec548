// Support and announcement calls whose task is cancelled while the control
// plane holds the connection without answering end as cancelled, never as
// the failure value of a network that could not be reached.

#include <string>

#include <gtest/gtest.h>

#include "VeskKit/support/announcements/AnnouncementCalls.hpp"
#include "VeskKit/support/calls/SupportCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::blockingCallCancelledAtThePeer;
using testing::TaskRunner;

TEST(SupportCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnreachable) {
  testing::SignedInRig rig;
  testing::SilentPeer peer;
  const ControlPlaneClient client = testing::silentClient(rig, peer);
  const DeviceKey& key = *rig.keys->key;

  auto deflection = blockingCallCancelledAtThePeer(rig, peer, [&client] { return supportDeflection(client); });
  EXPECT_THROW((void)TaskRunner::await(deflection), platform::CancellationError);

  auto tickets = blockingCallCancelledAtThePeer(
      rig, peer, [&client, &key] { return supportTickets(client, "bearer", key, "", testing::rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(tickets), platform::CancellationError);

  auto listed = blockingCallCancelledAtThePeer(
      rig, peer, [&client, &key] { return announcements(client, "bearer", key, "", testing::rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(listed), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
