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

using testing::rigServerUnix;
using testing::TaskRunner;

TEST(AccountCallsOnASilentPlane, ACancelledCallEndsAsCancelledNotUnavailable) {
  testing::SilentPlane plane;
  const ControlPlaneClient& client = plane.client;
  const DeviceKey& key = plane.key;

  auto document = plane.cancelledThroughTheWrapper(
      [&](const std::string& bearer) { return me(client, bearer, key, "", rigServerUnix); });
  EXPECT_THROW((void)TaskRunner::await(document), platform::CancellationError);

  auto report = plane.cancelledCall([&] {
    return reportPurchase(client, PurchaseReportRequest::appleProvider, "purchase-token", "bearer", key, "",
                          rigServerUnix);
  });
  EXPECT_THROW((void)TaskRunner::await(report), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
