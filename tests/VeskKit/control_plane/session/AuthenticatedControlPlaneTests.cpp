#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/session/SharedControlPlane.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/VeskKit/control_plane/session/RefresherRig.hpp"

namespace vesk {
namespace {

using testing::errorBody;
using testing::Gate;
using testing::RefresherRig;
using testing::refreshAnswer;
using testing::refreshPath;
using testing::sessionExpiring;
using testing::TaskRunner;
using IntOutcome = AuthenticatedOutcome<int>;
using Step = std::function<int()>;

// An operation whose runs are scripted in order; it records the token each
// run was given.
struct ScriptedOperation {
  std::mutex mutex;
  std::deque<Step> runs;
  std::vector<std::string> tokens;
};

platform::Task<int> runScripted(std::shared_ptr<ScriptedOperation> operation, std::string token) {
  Step run;
  {
    std::lock_guard lock(operation->mutex);
    operation->tokens.push_back(std::move(token));
    run = std::move(operation->runs.front());
    operation->runs.pop_front();
  }
  co_return run();
}

AuthenticatedControlPlane::Operation<int> operationOf(std::shared_ptr<ScriptedOperation> operation) {
  return [operation](std::string token) { return runScripted(operation, std::move(token)); };
}

template <class E>
Step throwing(E error) {
  return [error]() -> int { throw error; };
}
Step giving(int value) {
  return [value] { return value; };
}
Step unauthorized() { return throwing(ControlPlaneError::unexpectedStatus(401)); }

struct WrapperRig : RefresherRig {
  WrapperRig() { store->put(sessionExpiring(3600, 7200)); }

  IntOutcome perform(std::vector<Step> runs) {
    operation = std::make_shared<ScriptedOperation>();
    operation->runs.assign(runs.begin(), runs.end());
    return runner.run(wrapper.perform(operationOf(operation)));
  }

  std::shared_ptr<ScriptedOperation> operation;
};

TEST(AuthenticatedControlPlane, ThrownErrorsBecomeFailuresWithoutARefreshExceptA401) {
  const struct {
    std::string name;
    Step run;
    SignInFailure expected;
  } cases[] = {
      {"403", throwing(ControlPlaneError::unexpectedStatus(403)), SignInFailure::server(403)},
      {"node", throwing(ControlPlaneError::nodeUnavailable(503, "node_full")), SignInFailure::server(503, "node_full")},
      {"skew unknown", throwing(ControlPlaneError::clockSkew(std::nullopt)), SignInFailure::clockSkew(std::nullopt)},
      {"skew", throwing(ControlPlaneError::clockSkew(-12)), SignInFailure::clockSkew(-12)},
      {"wg key", throwing(ControlPlaneError::wgKeyNotRegistered()),
       SignInFailure::server(400, "wg_key_not_registered")},
      {"reality key", throwing(ControlPlaneError::realityKeyNotRegistered()),
       SignInFailure::server(400, "reality_key_not_registered")},
      {"no URL", throwing(ControlPlaneOrigin::ValidationError::missingURL()), SignInFailure::originRefused()},
      {"other host", throwing(ControlPlaneOrigin::ValidationError::hostNotPermitted("evil.test")),
       SignInFailure::unreachable()},
      {"no host", throwing(ControlPlaneOrigin::ValidationError::missingHost()), SignInFailure::unreachable()},
      {"not connected", throwing(platform::HTTPTransportError(platform::HTTPTransportError::Kind::offline, 7, "x")),
       SignInFailure::offline()},
      {"timed out", throwing(platform::HTTPTransportError(platform::HTTPTransportError::Kind::timedOut, 28, "x")),
       SignInFailure::unreachable()},
      {"pin", throwing(platform::HTTPTransportError(platform::HTTPTransportError::Kind::pinRefused, 60, "x")),
       SignInFailure::unreachable()},
      {"undecodable", [] { return static_cast<int>(VeskJSON::decoder().decode<RefreshResponse>("{}").jwt.size()); },
       SignInFailure::unreachable()},
      {"anything else", throwing(std::runtime_error("x")), SignInFailure::unreachable()},
  };
  for (const auto& c : cases) {
    WrapperRig rig;
    EXPECT_EQ(rig.perform({c.run}), IntOutcome::unavailable(c.expected)) << c.name;
    EXPECT_EQ(rig.operation->tokens, std::vector<std::string>{"access-0"}) << c.name;
    EXPECT_EQ(rig.refreshes(), 0u) << c.name;
  }
}

// A cancellation is no failure of the call, and what is not a std::exception
// is a programming error: neither becomes a failure or a refresh.
TEST(AuthenticatedControlPlane, CancellationAndProgrammingErrorsPropagate) {
  {
    WrapperRig rig;
    EXPECT_THROW((void)rig.perform({throwing(platform::CancellationError())}), platform::CancellationError);
    EXPECT_EQ(rig.refreshes(), 0u);
  }
  {
    WrapperRig rig;
    EXPECT_THROW((void)rig.perform({throwing(42)}), int);
    EXPECT_EQ(rig.refreshes(), 0u);
  }
  {
    WrapperRig rig;
    rig.scripted->answer(refreshPath, 200, refreshAnswer());
    EXPECT_THROW((void)rig.perform({unauthorized(), throwing(platform::CancellationError())}), platform::CancellationError);
    EXPECT_EQ(rig.refreshes(), 1u);
  }
}

TEST(AuthenticatedControlPlane, ARefused401IsRefreshedOnceAndRunOnceMore) {
  WrapperRig rig;
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_EQ(rig.perform({unauthorized(), giving(7)}), IntOutcome::success(7));
  EXPECT_EQ(rig.operation->tokens, (std::vector<std::string>{"access-0", "access-1"}));
  EXPECT_EQ(rig.refreshes(), 1u);
}

// The wrapper may be let go before the task perform() gave has started: the
// task holds the refresher and the operation, refreshes once after a 401 and
// runs once more (the sanitizer watches the freed wrapper). Later steps never
// reach the wrapper either: the task has no way to.
TEST(AuthenticatedControlPlane, TheWrapperMayBeLetGoBeforeItsTaskStarts) {
  WrapperRig rig;
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  rig.operation = std::make_shared<ScriptedOperation>();
  rig.operation->runs.assign({unauthorized(), giving(7)});
  auto wrapper = std::make_unique<AuthenticatedControlPlane>(rig.refresher);
  platform::Task<IntOutcome> performing = wrapper->perform(operationOf(rig.operation));
  wrapper.reset();
  EXPECT_EQ(rig.runner.run(std::move(performing)), IntOutcome::success(7));
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(AuthenticatedControlPlane, ASecond401IsTheOutcomeWithoutASecondRefresh) {
  WrapperRig rig;
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_EQ(rig.perform({unauthorized(), unauthorized()}), IntOutcome::unavailable(SignInFailure::server(401)));
  EXPECT_EQ(rig.operation->tokens, (std::vector<std::string>{"access-0", "access-1"}));
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(AuthenticatedControlPlane, TheForcedRefreshVerdictEndsTheCallWithoutASecondRun) {
  {
    WrapperRig rig;
    rig.scripted->answer(refreshPath, 401, errorBody("token_revoked"));
    EXPECT_EQ(rig.perform({unauthorized()}), IntOutcome::signedOut());
    EXPECT_EQ(rig.operation->tokens.size(), 1u);
    EXPECT_FALSE(rig.store->peek());
  }
  {
    WrapperRig rig;
    rig.scripted->fail(refreshPath, platform::HTTPTransportError::Kind::offline);
    EXPECT_EQ(rig.perform({unauthorized()}), IntOutcome::unavailable(SignInFailure::unreachable()));
    EXPECT_EQ(rig.operation->tokens.size(), 1u);
  }
}

TEST(AuthenticatedControlPlane, TheRefreshersVerdictPassesThroughAndNothingRuns) {
  {
    WrapperRig rig;
    rig.store->put(std::nullopt);
    EXPECT_EQ(rig.perform({}), IntOutcome::signedOut());
  }
  {
    WrapperRig rig;
    rig.store->refuseLoad = true;
    EXPECT_EQ(rig.perform({}), IntOutcome::unavailable(SignInFailure::sessionNotStored()));
  }
  {
    WrapperRig rig;
    rig.store->put(sessionExpiring(10, 3600));
    rig.scripted->answer(refreshPath, 503, "");
    EXPECT_EQ(rig.perform({}), IntOutcome::unavailable(SignInFailure::server(503)));
    EXPECT_TRUE(rig.operation->tokens.empty());
  }
}

// A main queue that counts the jobs posted to it, so that a test can wait
// until a coroutine's resumption is queued there.
class CountingQueue final : public platform::MainQueue {
 public:
  void post(std::function<void()> job) override {
    platform::MainQueue::post(std::move(job));
    {
      std::lock_guard lock(mutex_);
      ++posted_;
    }
    changed_.notify_all();
  }
  std::size_t posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  bool waitForPosts(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return posted_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t posted_ = 0;
};

platform::Task<> noting(platform::Task<IntOutcome> task, std::optional<IntOutcome>* outcome,
                        std::exception_ptr* error) {
  try {
    outcome->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
}

// The refresh a caller waits for ends unavailable just as the caller's task
// is cancelled, and the refresh's end comes first: the unavailable session
// may be the cancellation's doing, and the caller ends as cancelled, never
// with a failure. Both the session read and the forced refresh after a 401.
TEST(AuthenticatedControlPlane, AnUnavailableSessionReachingACancelledCallerEndsItAsCancelled) {
  for (const bool forced : {false, true}) {
    RefresherRig rig;
    rig.store->put(forced ? sessionExpiring(3600, 7200) : sessionExpiring(10, 3600));
    Gate sent, release;
    rig.scripted->on(refreshPath, [&](const platform::HTTPRequest&) {
      sent.open();
      release.wait();
      return testing::response(503, "");
    });
    // Another caller starts the refresh, and this one joins it.
    std::future<SessionOutcome> starter;
    auto startRefresh = [&] {
      starter = rig.runner.start(forced ? rig.refresher->forceRefresh() : rig.refresher->currentSession());
      return sent.wait();
    };
    auto operation = std::make_shared<ScriptedOperation>();
    if (forced) {
      operation->runs.push_back([&]() -> int {
        EXPECT_TRUE(startRefresh());
        throw ControlPlaneError::unexpectedStatus(401);
      });
    } else {
      ASSERT_TRUE(startRefresh());
    }

    CountingQueue queue;
    std::optional<IntOutcome> outcome;
    std::exception_ptr error;
    const platform::TaskHandle<> caller =
        platform::spawn(queue, noting(rig.wrapper.perform(operationOf(operation)), &outcome, &error));
    queue.runUntilIdle();
    const std::size_t before = queue.posted();
    release.open();
    ASSERT_TRUE(queue.waitForPosts(before + 1)) << "the refresh's end resumes the caller";
    caller.cancel();
    queue.runUntilIdle();

    ASSERT_FALSE(outcome) << (forced ? "forced: " : "read: ") << outcome->description();
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
    EXPECT_EQ(TaskRunner::await(starter), SessionOutcome::unavailable(SignInFailure::server(503)))
        << "the refresh's outcome for the others";
    EXPECT_EQ(operation->tokens.size(), forced ? 1u : 0u);
  }
}

TEST(AuthenticatedControlPlane, ADueTokenIsRefreshedBeforeTheFirstRun) {
  WrapperRig rig;
  rig.store->put(sessionExpiring(30, 3600));
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_EQ(rig.perform({giving(1)}), IntOutcome::success(1));
  EXPECT_EQ(rig.operation->tokens, std::vector<std::string>{"access-1"});
}

// The wrappers are kept for the process: each run of a test takes hosts of
// its own, so repeated runs start from an empty cache too.
std::string freshHost(const std::string& name) {
  static std::atomic<int> runs = 0;
  return name + "-" + std::to_string(++runs) + ".vesk.test";
}

AuthenticatedControlPlane wrapper() {
  return AuthenticatedControlPlane(std::shared_ptr<SessionRefresher>());
}

TEST(SharedControlPlane, OneWrapperPerOriginMadeOnceAndNothingKeptWhenNoneIsMade) {
  const ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", freshHost("shared-once"));
  int made = 0;
  const auto refresher = std::make_shared<RefresherRig>();
  const std::shared_ptr<SessionRefresher> shared(refresher, refresher->refresher.get());
  const SharedControlPlane::Make absent = [&made]() -> std::optional<AuthenticatedControlPlane> {
    ++made;
    return std::nullopt;
  };
  const SharedControlPlane::Make make = [&made, &shared]() -> std::optional<AuthenticatedControlPlane> {
    ++made;
    return AuthenticatedControlPlane(shared);
  };

  EXPECT_FALSE(SharedControlPlane::plane(origin, absent));
  EXPECT_FALSE(SharedControlPlane::plane(origin, absent));
  EXPECT_EQ(made, 2) << "nothing was kept, so make is asked again";
  const auto first = SharedControlPlane::plane(origin, make);
  const auto second = SharedControlPlane::plane(origin, make);
  EXPECT_EQ(made, 3);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->refresher(), shared);
  EXPECT_EQ(second->refresher(), shared);
}

TEST(SharedControlPlane, TheKeyIsSchemeAndHostExactlyAsStored) {
  int made = 0;
  const SharedControlPlane::Make make = [&made]() -> std::optional<AuthenticatedControlPlane> {
    ++made;
    return wrapper();
  };
  const std::string lower = freshHost("letters");
  std::string upper = lower;
  upper[0] = 'L';
  for (const auto& [scheme, host] : std::vector<std::pair<std::string, std::string>>{
           {"https", lower}, {"https", upper}, {"HTTPS", lower}, {"http", lower}, {"https", lower}}) {
    SharedControlPlane::plane(ControlPlaneOrigin::development(scheme, host), make);
  }
  EXPECT_EQ(made, 4);
  EXPECT_EQ(SharedControlPlane::key(ControlPlaneOrigin::development("https", "Letters.vesk.test")),
            "https://Letters.vesk.test");
}

TEST(SharedControlPlane, CallersOnManyThreadsGetOneWrapper) {
  const ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", freshHost("shared-threads"));
  std::atomic<int> made = 0;
  const SharedControlPlane::Make make = [&made]() -> std::optional<AuthenticatedControlPlane> {
    ++made;
    return wrapper();
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { EXPECT_TRUE(SharedControlPlane::plane(origin, make)); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace vesk
