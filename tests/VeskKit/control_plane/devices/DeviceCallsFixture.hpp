#pragma once

// A signed-in device talking to the stand-in control plane through the real
// pinned transport (the shared rig), with the stand-in's cross-device and device routes, and
// clients whose transport cannot reach anything.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInDeviceRoutes.hpp"

namespace vesk::testing {

// 2027-01-01T00:00:00Z.
inline constexpr std::int64_t serverUnix = rigServerUnix;

// A transport that never gets an answer: it throws the error it was given.
class FailingTransport final : public platform::HTTPTransport {
 public:
  explicit FailingTransport(platform::HTTPTransportError::Kind kind) : kind_(kind) {}
  platform::HTTPResponse send(const platform::HTTPRequest&) override {
    ++sends;
    throw platform::HTTPTransportError(kind_, 7, "no answer");
  }
  std::atomic<int> sends{0};

 private:
  platform::HTTPTransportError::Kind kind_;
};

class DeviceCallsFixture : public ::testing::Test {
 protected:
  DeviceCallsFixture() {
    rig.registerDevice("this-device", bearer);
    devices.addDevice("this-device", "This Mac");
    addCrossDeviceRoutes(plane, devices);
    addDeviceRoutes(plane, devices);
  }

  // The calls are tested without a nonce store: each is handed its nonce.
  ControlPlaneClient client() const { return rig.clientOver(transport, false); }
  ControlPlaneClient clientOver(std::shared_ptr<platform::HTTPTransport> other) const {
    return rig.clientOver(std::move(other), false);
  }
  // A real transport to a port where nothing listens any more.
  ControlPlaneClient clientOfAClosedPort() const {
    std::optional<StandInControlPlane> gone(std::in_place);
    const auto seam = gone->seam();
    const ControlPlanePins pins(gone->pins());
    gone.reset();
    return clientOver(std::make_shared<PinnedCurlTransport>(origin, pins, false, seam));
  }

  // What a signed-in caller hands every call: a fresh nonce and the time.
  std::string nonce() { return plane.issueNonce(); }
  std::int64_t now() const { return clock.unixSeconds(); }

  SignedInRig rig{serverUnix};
  StandInControlPlane& plane = rig.plane;
  StandInDevices devices;
  SoftwareDeviceKey& key = *rig.keys->key;
  const std::string bearer = "token-1";
  const ControlPlaneOrigin& origin = rig.origin;
  const std::shared_ptr<platform::HTTPTransport>& transport = rig.transport;
  ServerClock& clock = rig.clock;
};

}  // namespace vesk::testing
