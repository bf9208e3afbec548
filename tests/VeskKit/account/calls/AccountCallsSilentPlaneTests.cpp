// Account and billing calls whose task is cancelled while the control plane
// holds the connection without answering end as cancelled: through the
// authenticated wrapper as the app runs them, never as an unavailable
// outcome, and never as a report's failure value.

#include <string>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/BillingCalls.hpp"
#include "VeskKit/account/calls/AccountCalls.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::blockingCallCancelledAtThePeer;
using testing::TaskRunner;

TEST(AccountCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnavailable) {
  testing::SignedInRig rig;
  testing::SilentPeer peer;
  rig.signInDevice();
  const ControlPlaneClient client = testing::silentClient(rig, peer);
  const DeviceKey& key = *rig.keys->key;

  // The wrapper's refresher finds the stored session fresh and sends
  // nothing; the call itself meets the silent plane.
  const AuthenticatedControlPlane::Operation<MeResponse> fetchMe = [&client, &key](std::string bearer) {
    return testing::detail::onNetworkTask(
        [&client, &key, bearer] { return me(client, bearer, key, "", testing::rigServerUnix); });
  };
  auto document = testing::cancelledAtThePeer(rig, peer, rig.wrapper.perform(fetchMe));
  EXPECT_THROW((void)TaskRunner::await(document), platform::CancellationError);

  auto report = blockingCallCancelledAtThePeer(rig, peer, [&client, &key] {
    return reportPurchase(client, PurchaseReportRequest::appleProvider, "purchase-token", "bearer", key, "",
                          testing::rigServerUnix);
  });
  EXPECT_THROW((void)TaskRunner::await(report), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
