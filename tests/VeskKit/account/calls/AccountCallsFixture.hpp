#pragma once

// A signed-in device talking to the stand-in control plane's account routes
// through the real pinned transport (the shared rig), and clients whose
// transport fails before any answer.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInAccountRoutes.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

// The ControlPlaneError `run` threw, or nothing (a failure is added when it
// returned or threw anything else).
inline std::optional<ControlPlaneError> controlPlaneErrorOf(const std::function<void()>& run) {
  try {
    run();
    ADD_FAILURE() << "returned";
  } catch (const ControlPlaneError& error) {
    return error;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "threw " << error.what();
  }
  return std::nullopt;
}

class AccountCallsFixture : public ::testing::Test {
 protected:
  AccountCallsFixture() {
    rig.registerDevice("this-device", bearer);
    addAccountRoutes(plane, account);
  }

  // The calls are tested without a nonce store: each is handed its nonce.
  ControlPlaneClient client() const { return rig.clientOver(rig.transport, false); }
  ControlPlaneClient clientOver(std::shared_ptr<platform::HTTPTransport> other) const {
    return rig.clientOver(std::move(other), false);
  }
  // A real transport to a port where nothing listens any more.
  ControlPlaneClient clientOfAClosedPort() const {
    std::optional<StandInControlPlane> gone(std::in_place);
    const auto seam = gone->seam();
    const ControlPlanePins pins(gone->pins());
    gone.reset();
    return clientOver(std::make_shared<PinnedCurlTransport>(rig.origin, pins, false, seam));
  }
  // A transport that throws the transport's error of `kind` for `path`.
  ControlPlaneClient clientFailingWith(platform::HTTPTransportError::Kind kind, const std::string& path) const {
    auto scripted = std::make_shared<ScriptedTransport>();
    scripted->on(path, [kind](const platform::HTTPRequest&) -> platform::HTTPResponse {
      throw platform::HTTPTransportError(kind, 7, "no answer");
    });
    return clientOver(scripted);
  }

  // What a signed-in caller hands every call: a fresh nonce and the time.
  std::string nonce() { return plane.issueNonce(); }
  std::int64_t now() const { return rig.clock.unixSeconds(); }

  SignedInRig rig{rigServerUnix};
  StandInControlPlane& plane = rig.plane;
  StandInAccount account;
  SoftwareDeviceKey& key = *rig.keys->key;
  const std::string bearer = "token-1";
};

}  // namespace vesk::testing
