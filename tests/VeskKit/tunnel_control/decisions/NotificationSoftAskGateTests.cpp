#include "VeskKit/tunnel_control/decisions/NotificationSoftAskGate.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(NotificationSoftAskGateTests, OpensOnlyUndeterminedUnaskedAndConnected) {
  using Status = SystemNotificationAuthorization;
  for (const Status status :
       {Status::notDetermined, Status::denied, Status::authorized, Status::provisional, Status::ephemeral}) {
    for (const bool alreadyAsked : {false, true}) {
      for (const bool isConnected : {false, true}) {
        const bool expected = status == Status::notDetermined && !alreadyAsked && isConnected;
        EXPECT_EQ(NotificationSoftAskGate::shouldOpen(status, alreadyAsked, isConnected), expected)
            << static_cast<int>(status) << " asked " << alreadyAsked << " connected " << isConnected;
      }
    }
  }
}

}  // namespace
}  // namespace vesk
