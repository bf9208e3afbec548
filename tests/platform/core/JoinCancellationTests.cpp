// A coroutine awaiting a task handle that others share leaves with
// CancellationError as soon as its own task is cancelled, resumed once and on
// its own executor; the awaited task runs on and keeps its outcome for the
// others.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Background.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"
#include "tests/support/TaskProbes.hpp"

namespace vesk::platform {
namespace join_cancellation {

using namespace std::chrono_literals;

// What one joiner saw: the value, "cancelled", or another error; and where it
// resumed.
struct Joined {
  std::string outcome;
  Executor* resumedOn = nullptr;
  int resumptions = 0;
};

Task<> join(TaskHandle<int> handle, Joined* joined) {
  try {
    const int value = co_await handle;
    joined->outcome = std::to_string(value);
  } catch (const CancellationError&) {
    joined->outcome = "cancelled";
  } catch (const std::exception& error) {
    joined->outcome = error.what();
  }
  joined->resumedOn = Executor::current();
  ++joined->resumptions;
}

Task<int> sleepThen(Clock* clock, Clock::Duration d, int value) {
  co_await clock->sleep(d);
  co_return value;
}

TEST(JoinCancellation, ACancelledJoinerLeavesAtOnceOnItsExecutorAndTheTaskGoesOnForTheOthers) {
  MainQueue queue;
  MainQueue elsewhere;
  ManualClock clock(&queue);
  const TaskHandle<int> shared = spawn(queue, sleepThen(&clock, 1s, 7));
  Joined leaving, staying;
  const TaskHandle<> leaver = spawn(elsewhere, join(shared, &leaving));
  spawn(queue, join(shared, &staying));
  queue.runUntilIdle();
  elsewhere.runUntilIdle();
  ASSERT_EQ(clock.sleeperCount(), 1u);

  leaver.cancel();
  EXPECT_EQ(leaving.resumptions, 0) << "resumed on its own executor, never inside cancel()";
  elsewhere.runUntilIdle();
  EXPECT_EQ(leaving.outcome, "cancelled");
  EXPECT_EQ(leaving.resumedOn, &elsewhere);
  EXPECT_TRUE(leaver.isDone());
  EXPECT_FALSE(shared.isDone()) << "the awaited task is not cancelled by a joiner";
  EXPECT_EQ(clock.sleeperCount(), 1u);
  EXPECT_EQ(staying.outcome, "");

  clock.advance(1s);
  EXPECT_EQ(staying.outcome, "7");
  EXPECT_EQ(staying.resumedOn, &queue);
  EXPECT_EQ(leaving.resumptions, 1) << "the task's end does not resume the joiner that left";
  elsewhere.runUntilIdle();
  EXPECT_EQ(leaving.resumptions, 1);

  // Joining again after a cancelled join is a join like any other.
  Joined again;
  spawn(elsewhere, join(shared, &again));
  elsewhere.runUntilIdle();
  EXPECT_EQ(again.outcome, "7");
}

TEST(JoinCancellation, AJoinerCancelledBeforeItAwaitsLeavesWhetherOrNotTheTaskHasEnded) {
  MainQueue queue;
  ManualClock clock(&queue);
  const TaskHandle<int> running = spawn(queue, sleepThen(&clock, 1s, 1));
  const TaskHandle<int> ended = spawn(queue, sleepThen(&clock, 0s, 2));
  queue.runUntilIdle();
  ASSERT_TRUE(ended.isDone());

  Joined onRunning, onEnded;
  const TaskHandle<> a = spawn(queue, join(running, &onRunning));
  const TaskHandle<> b = spawn(queue, join(ended, &onEnded));
  a.cancel();
  b.cancel();
  queue.runUntilIdle();
  EXPECT_EQ(onRunning.outcome, "cancelled");
  EXPECT_EQ(onEnded.outcome, "cancelled");
  EXPECT_FALSE(running.isDone());

  clock.advance(1s);
  Joined later;
  spawn(queue, join(running, &later));
  queue.runUntilIdle();
  EXPECT_EQ(later.outcome, "1") << "the task kept its outcome";
  EXPECT_EQ(onRunning.resumptions, 1);
}

Task<> joinAndLog(TaskHandle<int> handle, int index, std::vector<std::string>* log) {
  Joined joined;
  co_await join(handle, &joined);
  log->push_back(std::to_string(index) + ": " + joined.outcome);
}

// Each cancelled joiner takes itself out of the task's waiters as its cancel
// runs, whichever of them leave and in whatever order, so a task that runs
// long holds none of those that left; the task's end then wakes each of the
// others, in the order they joined.
TEST(JoinCancellation, CancelledJoinersLeaveNothingInTheTasksWaitersAndTheOthersWakeInTheirOrder) {
  const struct Case {
    const char* name;
    std::vector<int> cancelled;  // of joiners 0 to 4, in this order
  } cases[] = {
      {"the first", {0}},
      {"one in the middle", {2}},
      {"the last", {4}},
      {"all but one, newest first", {4, 3, 1, 0}},
      {"every other one", {1, 3}},
      {"all", {0, 1, 2, 3, 4}},
  };
  constexpr int joinerCount = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainQueue queue;
    ManualClock clock(&queue);
    const TaskHandle<int> shared = spawn(queue, sleepThen(&clock, 1s, 9));
    std::vector<std::string> log;
    std::vector<TaskHandle<>> joiners;
    for (int i = 0; i < joinerCount; ++i) joiners.push_back(spawn(queue, joinAndLog(shared, i, &log)));
    queue.runUntilIdle();
    ASSERT_EQ(detail::waiterCount(shared), std::size_t{joinerCount});

    std::vector<std::string> expected;
    std::size_t left = 0;
    for (const int i : c.cancelled) {
      joiners[i].cancel();
      ++left;
      EXPECT_EQ(detail::waiterCount(shared), joinerCount - left) << "joiner " << i << " left inside its cancel";
      expected.push_back(std::to_string(i) + ": cancelled");
    }
    queue.runUntilIdle();
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(shared.isDone());

    clock.advance(1s);
    for (int i = 0; i < joinerCount; ++i) {
      if (std::find(c.cancelled.begin(), c.cancelled.end(), i) == c.cancelled.end()) {
        expected.push_back(std::to_string(i) + ": 9");
      }
    }
    EXPECT_EQ(log, expected) << "those that stayed, woken in the order they joined";
    EXPECT_EQ(detail::waiterCount(shared), 0u);
  }
}

// Suspends the task and hands its handle out, so that another thread ends
// the task by resuming it there and then.
struct HandedOut {
  std::atomic<void*>* out;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const { out->store(handle.address()); }
  void await_resume() const noexcept {}
};

Task<int> endedElsewhere(std::atomic<void*>* out, int value) {
  co_await HandedOut{out};
  co_return value;
}

Task<> joinThenSignal(TaskHandle<int> handle, Joined* joined, std::shared_ptr<std::promise<void>> done) {
  co_await join(handle, joined);
  done->set_value();
}

void spinFor(int turns) {
  std::atomic<int> sink{0};
  for (int i = 0; i < turns; ++i) sink.fetch_add(1, std::memory_order_relaxed);
}

// Joins `handle` from `executor`, uncancelled, and gives what it saw.
Joined joinedFrom(Executor& executor, const TaskHandle<int>& handle) {
  Joined joined;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  spawn(executor, joinThenSignal(handle, &joined, std::move(done)));
  ended.wait();
  return joined;
}

// Registers `ahead` on its own task's token, so that a cancel runs it before
// the join's own handler, then joins.
Task<> joinAfter(std::function<void()> ahead, TaskHandle<int> handle, Joined* joined) {
  std::shared_ptr<CancellationToken> token;
  co_await testing::OwnToken{&token};
  token->addHandler(std::move(ahead));
  co_await join(handle, joined);
}

// Each order of the task's end and the joiner's cancellation, forced by hand:
// the joiner resumes exactly once. Were both sides to resume it, the second
// would resume a coroutine that has already ended (which AddressSanitizer
// reports) or count a second resumption.
TEST(JoinCancellation, TheTasksEndInsideTheJoinersCancelResumesItOnceWithTheValue) {
  MainQueue queue;
  std::atomic<void*> suspended{nullptr};
  const TaskHandle<int> shared = spawn(queue, endedElsewhere(&suspended, 5));
  queue.runUntilIdle();
  ASSERT_NE(suspended.load(), nullptr);

  // Inside cancel(), ahead of the join's handler, the task ends and settles
  // the join; the join's handler then finds it settled.
  Joined joined;
  auto endTheTask = [&suspended] { std::coroutine_handle<>::from_address(suspended.load()).resume(); };
  const TaskHandle<> joiner = spawn(queue, joinAfter(endTheTask, shared, &joined));
  queue.runUntilIdle();
  ASSERT_EQ(joined.resumptions, 0);
  ASSERT_FALSE(shared.isDone());

  joiner.cancel();
  EXPECT_TRUE(shared.isDone());
  queue.runUntilIdle();
  EXPECT_EQ(joined.resumptions, 1);
  EXPECT_EQ(joined.outcome, "5") << "the end came first";
  EXPECT_EQ(joined.resumedOn, &queue);
  EXPECT_TRUE(joiner.isDone());
}


TEST(JoinCancellation, AJoinersCancelBetweenTheTasksEndAndItsResumptionResumesItOnceCancelled) {
  MainQueue queue;
  std::atomic<void*> suspended{nullptr};
  const TaskHandle<int> shared = spawn(queue, endedElsewhere(&suspended, 6));
  queue.runUntilIdle();

  // Two joiners; the task's end resumes the first, whose executor cancels the
  // second as that resumption is posted: after the end has taken the second
  // from the waiters, before it comes to settle it.
  testing::PostHook first;
  MainQueue second;
  Joined a, b;
  spawn(first, join(shared, &a));
  const TaskHandle<> cancelled = spawn(second, join(shared, &b));
  first.queue.runUntilIdle();
  second.runUntilIdle();
  first.onPost = [&cancelled] { cancelled.cancel(); };

  std::coroutine_handle<>::from_address(suspended.load()).resume();
  EXPECT_FALSE(first.onPost) << "the hook ran";
  first.queue.runUntilIdle();
  second.runUntilIdle();
  EXPECT_EQ(a.resumptions, 1);
  EXPECT_EQ(a.outcome, "6");
  EXPECT_EQ(b.resumptions, 1);
  EXPECT_EQ(b.outcome, "cancelled") << "the cancellation settled it first";
  EXPECT_EQ(b.resumedOn, &second);
  Joined later;
  spawn(second, join(shared, &later));
  second.runUntilIdle();
  EXPECT_EQ(later.outcome, "6") << "the task kept its outcome";
}

// A stress: the task's end on another thread and the joiner's cancellation on this one
// arrive together, in every order the threads give: the joiner resumes once,
// on its own executor, with the value or with CancellationError, and the
// task's outcome is never lost.
TEST(JoinCancellation, TheTasksEndRacingTheJoinersCancellationResumesItExactlyOnce) {
  BackgroundPool taskPool(1);
  BackgroundPool joinerPool(1);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> spin(0, 2000);
  constexpr int rounds = 2000;
  int values = 0;
  int cancellations = 0;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<void*> suspended{nullptr};
    Joined joined;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    const TaskHandle<int> shared = spawn(taskPool, endedElsewhere(&suspended, round));
    const TaskHandle<> joiner = spawn(joinerPool, joinThenSignal(shared, &joined, std::move(done)));
    const int before = spin(random);
    const int between = spin(random);
    std::atomic<bool> ready{false};
    std::atomic<bool> go{false};
    std::thread ender([&suspended, &ready, &go, before] {
      ready.store(true);
      while (!go.load()) {
      }
      spinFor(before);
      std::coroutine_handle<>::from_address(suspended.load()).resume();
    });
    while (!suspended.load() || !ready.load()) std::this_thread::yield();
    go.store(true);
    spinFor(between);
    joiner.cancel();
    ender.join();
    ended.wait();
    ASSERT_EQ(joined.resumptions, 1) << "round " << round;
    ASSERT_EQ(joined.resumedOn, &joinerPool) << "round " << round;
    if (joined.outcome == "cancelled") {
      ++cancellations;
    } else {
      ASSERT_EQ(joined.outcome, std::to_string(round)) << "round " << round;
      ++values;
    }
    // The task ends with its own outcome whichever way the joiner went.
    ASSERT_EQ(joinedFrom(joinerPool, shared).outcome, std::to_string(round)) << "round " << round;
  }
  // Which side wins a round is up to the threads (on one core the cancel
  // may win every round); the orders themselves are forced one by one above.
  EXPECT_EQ(values + cancellations, rounds);
}

}  // namespace join_cancellation
}  // namespace vesk::platform
