// Support and announcement calls whose task is cancelled while the control
// plane holds the connection without answering end as cancelled, never as
// the failure value of a network that could not be reached.

#include <gtest/gtest.h>

#include "VeskKit/support/announcements/AnnouncementCalls.hpp"
#include "VeskKit/support/calls/SupportCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::rigServerUnix;
using testing::TaskRunner;

TEST(SupportCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnreachable) {
  testing::SilentPlane plane;
  const ControlPlaneClient& client = plane.client;
  const DeviceKey& key = plane.key;

  auto deflection = plane.cancelledCall([&client] { return supportDeflection(client); });
  EXPECT_THROW((void)TaskRunner::await(deflection), platform::CancellationError);

  auto tickets = plane.cancelledCall([&] { return supportTickets(client, "bearer", key, "", rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(tickets), platform::CancellationError);

  auto listed = plane.cancelledCall([&] { return announcements(client, "bearer", key, "", rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(listed), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
