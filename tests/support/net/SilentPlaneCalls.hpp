#pragma once

// Kit calls sent to a control plane that takes the connection and never
// answers (a SilentPeer under the origin's own host name), in a task that is
// cancelled once the peer holds the call's connection: what a user's
// cancelled call meets on the real transport. The task's outcome is handed
// back; a call that honours cancellation ends with CancellationError as soon
// as it is cancelled.
//
// Header-only: it is used by the test binaries that link the control plane.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Task.hpp"
#include "tests/support/SilentPeer.hpp"
#include "tests/support/TaskRunner.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk::testing {

// The rig's client, its transport sending the origin's host to `peer`.
inline ControlPlaneClient silentClient(const SignedInRig& rig, const SilentPeer& peer) {
  return rig.clientOver(std::make_shared<PinnedCurlTransport>(rig.origin, ControlPlanePins(rig.plane.pins()), false,
                                                              peer.seamFor(originHost)));
}

namespace detail {

template <class Call>
platform::Task<std::invoke_result_t<Call&>> onNetworkTask(Call call) {
  co_return co_await platform::onNetwork(call);
}

}  // namespace detail

// How soon after its cancel a call held at the peer must have ended: at
// once, with room for a loaded machine.
inline constexpr std::chrono::milliseconds endsAfterItsCancelWithin{400};

// Starts `task` on the rig's runner, cancels it once `peer` has taken a
// connection more than it had, checks that it ends at once, and gives the
// task's future.
template <class T>
std::future<T> cancelledAtThePeer(SignedInRig& rig, const SilentPeer& peer, platform::Task<T> task) {
  const int before = peer.accepted();
  auto [handle, future] = rig.runner.startCancellable(std::move(task));
  EXPECT_TRUE(peer.waitForAcceptedPast(before)) << "the call never reached the peer";
  handle.cancel();
  EXPECT_EQ(future.wait_for(endsAfterItsCancelWithin), std::future_status::ready)
      << "the call did not end at once after its cancel";
  return std::move(future);
}

// The same for a blocking call, run on the network pool as the kit's
// callers run it.
template <class Call>
auto blockingCallCancelledAtThePeer(SignedInRig& rig, const SilentPeer& peer, Call call) {
  return cancelledAtThePeer(rig, peer, detail::onNetworkTask(std::move(call)));
}

// A signed-in device whose client's calls go to a silent peer: the rig (its
// wrapper's refresher still talks to the stand-in, which a fresh session
// never needs), the peer, and the client over it.
struct SilentPlane {
  SignedInRig rig;
  SilentPeer peer;
  ControlPlaneClient client = silentClient(rig, peer);
  const DeviceKey& key = *rig.keys->key;

  // A blocking call through `client`, cancelled at the peer.
  template <class Call>
  auto cancelledCall(Call call) {
    return blockingCallCancelledAtThePeer(rig, peer, std::move(call));
  }

  // `call(bearer)` run through the authenticated wrapper, as the app runs a
  // signed-in call, cancelled at the peer. The stored session is fresh.
  template <class Call>
  auto cancelledThroughTheWrapper(Call call) {
    using Result = std::invoke_result_t<Call&, const std::string&>;
    rig.signInDevice();
    const AuthenticatedControlPlane::Operation<Result> operation = [call](std::string bearer) {
      return detail::onNetworkTask([call, bearer] { return call(bearer); });
    };
    return cancelledAtThePeer(rig, peer, rig.wrapper.perform(operation));
  }
};

}  // namespace vesk::testing
