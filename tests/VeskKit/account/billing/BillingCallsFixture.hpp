#pragma once

// A signed-in device talking to the stand-in control plane's billing routes
// through the real pinned transport, with the account fixture's failing
// clients beside it.

#include <memory>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "tests/VeskKit/account/calls/AccountCallsFixture.hpp"
#include "tests/support/net/StandInBillingRoutes.hpp"

namespace vesk::testing {

class BillingCallsFixture : public AccountCallsFixture {
 protected:
  BillingCallsFixture() {
    billing.setSigningDevice("this-device");
    addBillingRoutes(plane, billing);
  }

  // A client whose origin has no host: no URL can be built.
  ControlPlaneClient clientWithoutHost() const {
    return ControlPlaneClient(ControlPlaneOrigin::development("https", ""), ControlPlanePins(plane.pins()),
                              rig.transport, nullptr, rig.clock);
  }

  StandInBilling billing;
};

}  // namespace vesk::testing
