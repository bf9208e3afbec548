// Callers that wait for one session refresh the control plane never answers
// (the refresh goes over the pinned transport to a peer that takes the
// connection and stays silent): each caller whose task is cancelled ends with
// CancellationError at once, whether it started the refresh or joined it,
// and the stored session is untouched; the refresh goes on for the callers
// still waiting and they get its outcome as before.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "VeskKit/account/calls/AccountCalls.hpp"
#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"

namespace vesk {
namespace {

using testing::rigServerUnix;
using testing::TaskRunner;
using MeOutcome = AuthenticatedOutcome<MeResponse>;

platform::Task<int> nothingMore() { co_return 0; }

// A signed-in device whose session is due for a refresh, and whose session
// refresher sends that refresh to a silent peer.
struct RefreshOnASilentPlane {
  RefreshOnASilentPlane() {
    const testing::StandInSignIn::IssuedSession issued = rig.signInDevice();
    stored = SessionSecrets{issued.jwt,
                            issued.refreshToken,
                            Date::fromUnixSeconds(static_cast<double>(rigServerUnix + 10)),
                            Date::fromUnixSeconds(static_cast<double>(issued.refreshExpiresAt)),
                            testing::StandInSignIn::userID,
                            "device-1"};
    rig.store->put(stored);
  }

  // me() through the authenticated wrapper, as the app runs it.
  platform::Task<MeOutcome> meThroughTheWrapper() {
    const SignedInCall::Call<MeResponse> call = [](const ControlPlaneClient& client,
                                                   const ControlPlaneCredentials& credentials) {
      return me(client, credentials.bearer.value_or(""), credentials.key, credentials.nonce, credentials.unixSeconds);
    };
    return SignedInCall::perform<MeResponse>(wrapper, rig.client, rig.keys->key, call);
  }

  // Waits until the peer holds `count` connections in all.
  bool peerHolds(int count) const { return peer.waitForAcceptedPast(count - 1) && peer.accepted() == count; }

  // Lets the runner take every task started so far as far as it goes: a
  // caller that found the refresh running is waiting for it then.
  void settle() { rig.runner.run(nothingMore()); }

  testing::SignedInRig rig;
  testing::SilentPeer peer;
  std::shared_ptr<SessionRefresher> refresher = std::make_shared<SessionRefresher>(
      AuthClient(rig.origin,
                 std::make_shared<PinnedCurlTransport>(rig.origin, ControlPlanePins(rig.plane.pins()), false,
                                                       peer.seamFor(testing::originHost)),
                 rig.clock),
      rig.store, rig.nonces, rig.keys, rig.clock);
  AuthenticatedControlPlane wrapper{refresher};
  SessionSecrets stored;
};

// Cancels the task behind `handle` and tells whether it then ended with
// CancellationError within five seconds: at once, not when the refresh's
// twelve seconds run out.
template <class T>
::testing::AssertionResult endsCancelledAtOnce(const platform::TaskHandle<>& handle, std::future<T>& future) {
  handle.cancel();
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    return ::testing::AssertionFailure() << "still waiting five seconds after the cancel";
  }
  try {
    (void)future.get();
  } catch (const platform::CancellationError&) {
    return ::testing::AssertionSuccess();
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << "ended with " << error.what();
  }
  return ::testing::AssertionFailure() << "ended with an outcome";
}

template <class T>
bool isWaiting(std::future<T>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

// One refresh: `starting` starts it, me() through the wrapper and
// currentSession() join it, and a third caller waits for it; the first three
// are cancelled one by one, a late caller joins the refresh still out (never
// sending its token a second time), then the peer drops the connection.
template <class T>
void waitForOneRefresh(RefreshOnASilentPlane& plane, int connectionsBefore, platform::Task<T> starting) {
  testing::TaskRunner& runner = plane.rig.runner;
  auto [starter, started] = runner.startCancellable(std::move(starting));
  ASSERT_TRUE(plane.peerHolds(connectionsBefore + 1)) << "the refresh request is out";

  auto [joiner, joined] = runner.startCancellable(plane.meThroughTheWrapper());
  auto [reader, read] = runner.startCancellable(plane.refresher->currentSession());
  std::future<SessionOutcome> staying = runner.start(plane.refresher->currentSession());
  plane.settle();

  EXPECT_TRUE(endsCancelledAtOnce(starter, started)) << "the caller that started the refresh";
  EXPECT_TRUE(endsCancelledAtOnce(joiner, joined)) << "me() that joined it through the wrapper";
  EXPECT_TRUE(endsCancelledAtOnce(reader, read)) << "currentSession() that joined it";
  EXPECT_TRUE(isWaiting(staying)) << "the refresh goes on for the caller still waiting";
  EXPECT_EQ(plane.rig.store->peek(), plane.stored);
  std::future<SessionOutcome> late = runner.start(plane.refresher->currentSession());
  plane.settle();

  // The peer drops the connection: the refresh ends as an unreachable
  // control plane, and the callers that waited get that, as before.
  plane.peer.hangUp();
  const SessionOutcome unreachable = SessionOutcome::unavailable(SignInFailure::unreachable());
  ASSERT_EQ(staying.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(staying.get(), unreachable);
  ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(late.get(), unreachable);
  EXPECT_EQ(plane.peer.accepted(), connectionsBefore + 1) << "no caller started a refresh of its own";
  EXPECT_EQ(plane.rig.store->peek(), plane.stored);
  EXPECT_EQ(plane.rig.store->saves, 0);
  EXPECT_EQ(plane.rig.store->clears, 0);
}

// Twice: the second refresh, after the first one's callers were cancelled,
// goes exactly as the first, on a connection of its own.
TEST(SharedRefreshOnASilentPlane, CancelledCallersLeaveAtOnceAndTheRefreshGoesOnForTheOthers) {
  RefreshOnASilentPlane plane;
  {
    SCOPED_TRACE("started by me() through the wrapper");
    waitForOneRefresh(plane, 0, plane.meThroughTheWrapper());
  }
  {
    SCOPED_TRACE("started by currentSession()");
    waitForOneRefresh(plane, 1, plane.refresher->currentSession());
  }
}

}  // namespace
}  // namespace vesk
