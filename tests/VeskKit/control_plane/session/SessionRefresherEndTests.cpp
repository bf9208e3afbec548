// The refresher let go while a refresh it started is still on its way. The
// caller that started the refresh was cancelled and has ended, so its owner
// has seen every task it started end, and it destroys the refresher, at each
// point of the refresh in turn. The caller's executor is stepped by hand.
// After the destruction nothing of the refresher is touched (the sanitizer
// watches the freed block), the refresh's task ends on that executor, and it
// calls no store and sends nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"
#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "tests/VeskKit/control_plane/session/RefresherRig.hpp"
#include "tests/support/HeldNetworkPool.hpp"
#include "tests/support/SteppedQueue.hpp"
#include "tests/support/TaskProbes.hpp"

namespace vesk {
namespace {

using testing::endingOf;
using testing::Gate;
using testing::HeldNetworkPool;
using testing::RefresherRig;
using testing::refreshAnswer;
using testing::refreshPath;
using testing::response;
using testing::sessionExpiring;
using testing::SteppedQueue;

// Where the refresh is when the refresher goes.
enum class RefreshAt {
  notStarted,        // its first step still queued on the caller's executor
  queuedForNetwork,  // its body posted to the network pool, not run yet
  inTransfer,        // its request out, answering only when cancelled
  answered,          // answered and applied
};

// The calls the refresher makes of the outside world so far.
struct OutsideCalls {
  explicit OutsideCalls(const RefresherRig& rig)
      : store(rig.store->loads + rig.store->saves + rig.store->clears), requests(rig.scripted->requests().size()) {}
  friend bool operator==(const OutsideCalls&, const OutsideCalls&) = default;

  int store;
  std::size_t requests;
};

// A rig with a due session, and a refresher of its own over the rig's
// pieces (the rig's own one is shared with its wrapper). The refresh request
// is answered at once, or, with `holdTransfer`, held until its cancellation:
// `sent` opens when it arrives and `heardCancellation` is set when it ends so.
struct EndingRig {
  explicit EndingRig(bool holdTransfer) {
    rig.store->put(sessionExpiring(10, 3600));
    if (!holdTransfer) {
      rig.scripted->answer(refreshPath, 200, refreshAnswer());
      return;
    }
    rig.scripted->on(refreshPath, [this](const platform::HTTPRequest& request) {
      // Shared with the handler, which may still be opening it when the wait
      // ends.
      const auto cancelled = std::make_shared<Gate>();
      const std::uint64_t handler = request.cancellation->addHandler([cancelled] { cancelled->open(); });
      sent.open();
      if (handler == 0 || cancelled->wait()) heardCancellation = true;
      request.cancellation->removeHandler(handler);
      return response(200, refreshAnswer());
    });
  }

  std::shared_ptr<SessionRefresher> makeRefresher() {
    return std::make_shared<SessionRefresher>(AuthClient(rig.origin, rig.transport, rig.clock), rig.store,
                                              rig.nonces, rig.keys, rig.clock);
  }

  RefresherRig rig;
  Gate sent;
  std::atomic<bool> heardCancellation = false;
};

TEST(SessionRefresherEnd, ARefreshNeverTouchesTheRefresherOnceItsDestructionHasReturned) {
  const struct {
    const char* name;
    RefreshAt at;
  } cases[] = {
      {"before the refresh's first step ran", RefreshAt::notStarted},
      {"with its body posted to the network pool, not run", RefreshAt::queuedForNetwork},
      {"while its request is out", RefreshAt::inTransfer},
      {"after it was answered", RefreshAt::answered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EndingRig ending(c.at == RefreshAt::inTransfer);
    std::shared_ptr<SessionRefresher> refresher = ending.makeRefresher();
    SteppedQueue queue;
    std::exception_ptr callerError;
    const platform::TaskHandle<> caller = platform::spawn(queue, endingOf(refresher->currentSession(), &callerError));
    // The caller reads the store in the background, then starts the refresh,
    // whose first step is queued here; then the caller is cancelled, and its
    // end is queued behind that step.
    ASSERT_TRUE(queue.runNext());
    ASSERT_TRUE(queue.runNext());
    ASSERT_EQ(queue.queued(), 1u) << "the refresh's first step";
    caller.cancel();

    std::optional<HeldNetworkPool> held;
    switch (c.at) {
      case RefreshAt::notStarted:
        // The caller ends first, as it may on an executor of several threads.
        ASSERT_TRUE(queue.runNewest());
        break;
      case RefreshAt::queuedForNetwork:
        held.emplace();
        ASSERT_TRUE(held->holding());
        ASSERT_TRUE(queue.runNext());
        ASSERT_TRUE(queue.runNext());
        break;
      case RefreshAt::inTransfer:
        ASSERT_TRUE(queue.runNext());
        ASSERT_TRUE(ending.sent.wait());
        ASSERT_TRUE(queue.runNext());
        break;
      case RefreshAt::answered:
        queue.runUntilIdle();
        break;
    }
    ASSERT_TRUE(caller.isDone()) << "the owner has seen its task end";
    ASSERT_TRUE(callerError);
    EXPECT_THROW(std::rethrow_exception(callerError), platform::CancellationError);

    const OutsideCalls before(ending.rig);
    refresher.reset();
    if (held) held->release();
    queue.runUntilIdle();
    EXPECT_EQ(queue.queued(), 0u);
    EXPECT_TRUE(OutsideCalls(ending.rig) == before) << "a store or network call after the destruction";
    if (c.at == RefreshAt::inTransfer) {
      EXPECT_TRUE(ending.heardCancellation) << "the destruction cancels the running refresh";
    }
  }
}

platform::Task<int> neverCalled() { co_return 0; }

// The wrapper each call copies the refresher from: its owner lets it go while
// a call waits for the refresh it started, and that call, cancelled, holds
// the refresher's last reference. Its end destroys the refresher on the very
// executor where the refresh's first step is still queued.
TEST(SessionRefresherEnd, TheLastCancelledCallerMayDestroyTheRefresherAheadOfItsRefresh) {
  EndingRig ending(false);
  auto wrapper = std::make_optional<AuthenticatedControlPlane>(ending.makeRefresher());
  const std::weak_ptr<SessionRefresher> refresher = wrapper->refresher();
  SteppedQueue queue;
  std::exception_ptr callerError;
  const AuthenticatedControlPlane::Operation<int> operation = [](std::string) { return neverCalled(); };
  const platform::TaskHandle<> caller = platform::spawn(queue, endingOf(wrapper->perform(operation), &callerError));
  wrapper.reset();
  ASSERT_TRUE(queue.runNext());
  ASSERT_TRUE(queue.runNext());
  ASSERT_EQ(queue.queued(), 1u) << "the refresh's first step";
  caller.cancel();

  const OutsideCalls before(ending.rig);
  ASSERT_TRUE(queue.runNewest());
  ASSERT_TRUE(caller.isDone());
  EXPECT_TRUE(refresher.expired()) << "the caller's end destroyed the refresher";
  queue.runUntilIdle();
  EXPECT_EQ(queue.queued(), 0u);
  EXPECT_TRUE(OutsideCalls(ending.rig) == before) << "a store or network call after the destruction";
  ASSERT_TRUE(callerError);
  EXPECT_THROW(std::rethrow_exception(callerError), platform::CancellationError);
}

}  // namespace
}  // namespace vesk
