#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Background.hpp"
#include "platform/core/CallGroup.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;

Task<int> immediate(int value) { co_return value; }

Task<int> failing() {
  throw std::runtime_error("boom");
  co_return 0;
}

Task<long> sumOfImmediates(int count) {
  long sum = 0;
  for (int i = 0; i < count; ++i) sum += co_await immediate(i);
  co_return sum;
}

Task<std::string> describeFailure() {
  try {
    co_await failing();
  } catch (const std::runtime_error& e) {
    co_return e.what();
  }
  co_return "no error";
}

Task<> collect(TaskHandle<long> sum, TaskHandle<std::string> failure, long* total, std::string* text) {
  *total = co_await sum;
  *text = co_await failure;
}

TEST(Task, ResultsAndErrorsReachTheAwaiter) {
  MainQueue queue;
  const auto sum = spawn(queue, sumOfImmediates(4));
  const auto failure = spawn(queue, describeFailure());
  EXPECT_FALSE(sum.isDone()) << "a spawned task starts only when its executor runs";
  long total = 0;
  std::string text;
  spawn(queue, collect(sum, failure, &total, &text));
  queue.runUntilIdle();
  EXPECT_TRUE(sum.isDone());
  EXPECT_EQ(total, 6);
  EXPECT_EQ(text, "boom");
}

TEST(Task, ManySynchronousAwaitsDoNotGrowTheStack) {
  MainQueue queue;
  const auto sum = spawn(queue, sumOfImmediates(1'000'000));
  queue.runUntilIdle();
  long total = 0;
  auto read = spawn(queue, [](TaskHandle<long> s, long* out) -> Task<> { *out = co_await s; }(sum, &total));
  queue.runUntilIdle();
  EXPECT_EQ(total, 499'999'500'000L);
}

Task<> joinInto(TaskHandle<int> handle, std::vector<int>* seen) { seen->push_back(co_await handle); }

Task<int> waitForSleep(Clock* clock, Clock::Duration d, int value) {
  co_await clock->sleep(d);
  co_return value;
}

TEST(TaskHandle, EveryJoinerGetsTheResultOnItsExecutor) {
  MainQueue queue;
  ManualClock clock(&queue);
  const auto sleeper = spawn(queue, waitForSleep(&clock, 1s, 7));
  std::vector<int> seen;
  spawn(queue, joinInto(sleeper, &seen));
  spawn(queue, joinInto(sleeper, &seen));
  queue.runUntilIdle();
  EXPECT_TRUE(seen.empty());
  clock.advance(1s);
  EXPECT_EQ(seen, (std::vector<int>{7, 7}));

  spawn(queue, joinInto(sleeper, &seen));
  queue.runUntilIdle();
  EXPECT_EQ(seen.size(), 3u) << "joining a finished task goes on at once";
  EXPECT_EQ(seen.back(), 7);
  const TaskHandle<int> copy = sleeper;
  EXPECT_EQ(copy, sleeper) << "a copied handle is the same task";
  EXPECT_NE(sleeper, spawn(queue, immediate(7))) << "another task with an equal result is not the same task";
  queue.runUntilIdle();
}

TEST(MainQueue, RunsJobsInOrderIncludingThoseTheyPost) {
  MainQueue queue;
  std::vector<int> order;
  queue.post([&] {
    order.push_back(1);
    queue.post([&] { order.push_back(3); });
  });
  queue.post([&] { order.push_back(2); });
  EXPECT_EQ(queue.runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.runUntilIdle(), 0u);
}

TEST(MainQueue, RunSynchronouslyFromAnotherThreadWaitsForTheQueueThread) {
  MainQueue queue;
  EXPECT_EQ(runSynchronously(queue, [] { return 5; }), 5) << "inline on the queue's own thread";

  const std::thread::id queueThread = std::this_thread::get_id();
  std::thread::id ranOn;
  bool sawError = false;
  std::thread other([&] {
    ranOn = runSynchronously(queue, [&] {
      EXPECT_TRUE(queue.isCurrentThread());
      return std::this_thread::get_id();
    });
    try {
      runSynchronously(queue, [] { throw std::runtime_error("no"); });
    } catch (const std::runtime_error&) {
      sawError = true;
    }
    queue.stop();
  });
  queue.run();
  other.join();
  EXPECT_EQ(ranOn, queueThread);
  EXPECT_TRUE(sawError);
}

TEST(MainQueue, OffItsThreadEachCheckWritesOneWholeLineAndOnItNothing) {
  MainQueue::shared().runUntilIdle();  // this thread is the shared queue's
  testing::internal::CaptureStderr();
  reportUnlessOnMainQueue("Room.generated", 12);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Many threads at once: any line written in pieces would be cut into by
  // another thread's.
  constexpr int threads = 8, calls = 50;
  testing::internal::CaptureStderr();
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&start] {
      start.arrive_and_wait();
      for (int k = 0; k < calls; ++k) reportUnlessOnMainQueue("Room.generated", 12);
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::string expected;
  for (int i = 0; i < threads * calls; ++i) expected += "Room.generated:12: expected to run on the main thread\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

Task<> backgroundRoundTrip(MainQueue* queue, std::thread::id* workedOn, bool* resumedOnQueue,
                           std::string* error) {
  const std::string label(40, 'x');
  auto decorate = [label] { return label + "!"; };
  const std::string decorated = co_await background(decorate);
  EXPECT_EQ(decorated, label + "!");
  auto whereAmI = [] { return std::this_thread::get_id(); };
  *workedOn = co_await background(whereAmI);
  *resumedOnQueue = queue->isCurrentThread() && Executor::current() == queue;
  auto fail = [] { throw std::runtime_error("disk"); };
  try {
    co_await background(fail);
  } catch (const std::runtime_error& e) {
    *error = e.what();
  }
}

TEST(Background, RunsOffTheQueueAndResumesOnIt) {
  MainQueue queue;
  std::thread::id workedOn;
  bool resumedOnQueue = false;
  std::string error;
  const auto task = spawn(queue, backgroundRoundTrip(&queue, &workedOn, &resumedOnQueue, &error));
  queue.runUntilIdle();  // waits for the background work to post back
  EXPECT_TRUE(task.isDone());
  EXPECT_NE(workedOn, std::this_thread::get_id());
  EXPECT_TRUE(resumedOnQueue);
  EXPECT_EQ(error, "disk");
}

Task<> awaitNothingInBackground(std::promise<void>* done) {
  const auto nothing = [] {};
  co_await background(nothing);
  done->set_value();
}

// Once the resumption is queued the pool's job touches the queue no more, so
// a queue run by a thread of its own may be stopped and destroyed as soon as
// the awaiting task is done. Repeated, since the window is short; the
// sanitizer builds see a late touch as a use after free or a race.
TEST(Background, AQueueMayEndAsSoonAsTheAwaitingTaskIsDone) {
  for (int round = 0; round < 200; ++round) {
    auto queue = std::make_unique<MainQueue>();
    std::thread runner([&queue] { queue->run(); });
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    spawn(*queue, awaitNothingInBackground(&done));
    finished.wait();
    queue->stop();
    runner.join();
    queue.reset();
  }
}

// Holds every thread of the shared pool until released.
class PoolBlocker {
 public:
  PoolBlocker() {
    for (int i = 0; i < 4; ++i) {
      BackgroundPool::shared().post([this] {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        --held_;
        changed_.notify_all();
      });
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == 4; });
  }
  // Waits until every held thread has let go of this object.
  ~PoolBlocker() {
    std::unique_lock lock(mutex_);
    released_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return held_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool released_ = false;
};

Task<> networkRoundTrip(std::thread::id* workedOn, std::string* error) {
  auto whereAmI = [] { return std::this_thread::get_id(); };
  *workedOn = co_await onNetwork(whereAmI);
  auto fail = [] { throw std::runtime_error("poll"); };
  try {
    co_await onNetwork(fail);
  } catch (const std::runtime_error& e) {
    *error = e.what();
  }
}

TEST(Background, NetworkWorkRunsWhileEveryPoolThreadIsHeld) {
  const PoolBlocker blocker;
  MainQueue queue;
  std::thread::id workedOn;
  std::string error;
  const auto task = spawn(queue, networkRoundTrip(&workedOn, &error));
  queue.runUntilIdle();
  EXPECT_TRUE(task.isDone());
  EXPECT_NE(workedOn, std::this_thread::get_id());
  EXPECT_EQ(error, "poll");
}

TEST(BackgroundPool, AGrowingPoolStartsAThreadForEachJobThatFindsNoneIdle) {
  constexpr int held = 6;
  std::latch allRunning(held), release(1);
  BackgroundPool pool(1, 16);
  for (int i = 0; i < held; ++i) {
    pool.post([&] {
      allRunning.count_down();
      release.wait();
    });
  }
  // Every job runs at once although each holds its thread: none waits
  // behind another.
  allRunning.wait();
  EXPECT_EQ(pool.threadCount(), static_cast<std::size_t>(held));
  release.count_down();

  // Declared before the pool, which joins its threads first.
  std::latch twoRunning(2), letGo(1);
  std::atomic<int> ran{0};
  BackgroundPool capped(1, 2);
  for (int i = 0; i < 3; ++i) {
    capped.post([&] {
      if (++ran <= 2) {
        twoRunning.count_down();
        letGo.wait();
      }
    });
  }
  twoRunning.wait();
  EXPECT_EQ(capped.threadCount(), 2u);
  letGo.count_down();
}

// Reports what blocking work saw of its task's cancellation.
Task<> cancellationSeenInBackground(std::latch* started, std::latch* cancelled, bool* sawToken,
                                    bool* sawCancellation) {
  auto work = [started, cancelled, sawToken, sawCancellation] {
    *sawToken = currentCancellation() != nullptr;
    started->count_down();
    cancelled->wait();
    *sawCancellation = isCurrentlyCancelled();
  };
  co_await onNetwork(work);
}

TEST(Background, BlockingWorkSeesTheCancellationOfTheTaskThatAwaitsIt) {
  MainQueue queue;
  std::latch started(1), cancelled(1);
  bool sawToken = false;
  bool sawCancellation = false;
  const auto task = spawn(queue, cancellationSeenInBackground(&started, &cancelled, &sawToken, &sawCancellation));
  std::thread canceller([&] {
    started.wait();
    task.cancel();
    cancelled.count_down();
  });
  queue.runUntilIdle();
  canceller.join();
  EXPECT_TRUE(task.isDone());
  EXPECT_TRUE(sawToken);
  EXPECT_TRUE(sawCancellation);
  EXPECT_EQ(currentCancellation(), nullptr);
}

TEST(CallGroup, ItsEndCancelsEveryCallAndWaitsUntilEachHasReturned) {
  struct Owner {
    CallGroup calls;
  };
  auto owner = std::make_unique<Owner>();
  const CallGroup::Reserved<Owner> reservation = owner->calls.reserve(*owner);
  std::latch entered(2);
  std::atomic<int> returned{0};
  std::vector<std::thread> calls;
  for (int i = 0; i < 2; ++i) {
    calls.emplace_back([&] {
      const CallGroup::Entered<Owner> call = reservation.enter();
      entered.count_down();
      while (!isCurrentlyCancelled()) std::this_thread::yield();
      ++returned;
    });
  }
  entered.wait();
  owner.reset();
  EXPECT_EQ(returned.load(), 2);
  for (std::thread& call : calls) call.join();
  EXPECT_EQ(currentCancellation(), nullptr);
}

TEST(CancellationToken, AChildIsCancelledWithAnyParentAndAScopeNests) {
  auto parent = std::make_shared<CancellationToken>();
  auto other = std::make_shared<CancellationToken>();
  const auto child = std::make_shared<CancellationToken>(
      std::vector<std::shared_ptr<const CancellationToken>>{parent, nullptr, other});
  EXPECT_FALSE(child->isCancelled());
  other->cancel();
  EXPECT_TRUE(child->isCancelled());
  EXPECT_FALSE(parent->isCancelled());

  {
    const CancellationScope outer(parent);
    EXPECT_FALSE(isCurrentlyCancelled());
    {
      const CancellationScope inner(child);
      EXPECT_TRUE(isCurrentlyCancelled());
    }
    EXPECT_EQ(currentCancellation(), parent);
  }
  EXPECT_EQ(currentCancellation(), nullptr);
}

// What listens to a token hears its parents' cancellations too, through
// any depth, whether the parent was cancelled before or after; and a parent
// that outlives a child calls nothing of the child's when cancelled.
TEST(CancellationToken, HandlersHearAParentsCancellationThroughEveryDepth) {
  using Parents = std::vector<std::shared_ptr<const CancellationToken>>;
  auto root = std::make_shared<CancellationToken>();
  auto middle = std::make_shared<CancellationToken>(Parents{root});
  auto leaf = std::make_shared<CancellationToken>(Parents{nullptr, middle});
  auto sibling = std::make_shared<CancellationToken>(Parents{middle});
  std::vector<std::string> heard;
  EXPECT_NE(leaf->addHandler([&] { heard.push_back("leaf"); }), 0u);
  EXPECT_NE(middle->addHandler([&] { heard.push_back("middle"); }), 0u);
  const std::uint64_t removed = sibling->addHandler([&] { heard.push_back("removed"); });
  sibling->removeHandler(removed);
  {
    // Gone before the cancellation: its relay goes with it.
    auto gone = std::make_shared<CancellationToken>(Parents{middle});
    gone->addHandler([&] { heard.push_back("gone"); });
  }

  root->cancel();
  EXPECT_TRUE(leaf->isCancelled());
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"leaf", "middle"}));
  // Once cancelled through a parent, a token registers nothing more.
  EXPECT_EQ(leaf->addHandler([&] { heard.push_back("late"); }), 0u);
  // A child of a cancelled parent is cancelled from the start.
  const auto late = std::make_shared<CancellationToken>(Parents{leaf});
  EXPECT_TRUE(late->isCancelled());
  EXPECT_EQ(late->addHandler([&] { heard.push_back("late child"); }), 0u);
  EXPECT_EQ(heard.size(), 2u);
}

// Children made and dropped on one thread while their parent is cancelled
// on another (a run for the sanitizers): a handler of a child still there
// runs once; a child already gone is never called.
TEST(CancellationToken, ChildrenComingAndGoingWhileTheParentIsCancelled) {
  for (int round = 0; round < 200; ++round) {
    auto parent = std::make_shared<CancellationToken>();
    std::shared_ptr<CancellationToken> kept;
    std::atomic<int> keptHeard{0};
    bool keptRegistered = false;
    std::latch start(2);
    std::thread children([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 50; ++i) {
        auto child = std::make_shared<CancellationToken>(std::vector<std::shared_ptr<const CancellationToken>>{parent});
        if (i == 25) {
          keptRegistered = child->addHandler([&] { ++keptHeard; }) != 0;
          kept = child;
        } else {
          child->addHandler([] {});
        }
      }
    });
    start.arrive_and_wait();
    parent->cancel();
    children.join();
    EXPECT_TRUE(kept->isCancelled());
    EXPECT_EQ(keptHeard.load(), keptRegistered ? 1 : 0);
  }
}

struct Tick {
  std::string name;
  Clock::Duration at;
  friend bool operator==(const Tick&, const Tick&) = default;
};

Task<> poll(Clock* clock, std::string name, Clock::Duration every, int times, std::vector<Tick>* ticks) {
  const Clock::Instant start = clock->now();
  for (int i = 0; i < times; ++i) {
    co_await clock->sleep(every);
    ticks->push_back({name, clock->now() - start});
  }
}

TEST(ManualClock, ALongAdvanceStepsThroughEveryDeadlineInOrder) {
  MainQueue queue;
  ManualClock clock(&queue);
  std::vector<Tick> ticks;
  const auto endless = spawn(queue, poll(&clock, "poll", 500ms, 1000, &ticks));
  spawn(queue, poll(&clock, "slow", 2s, 3, &ticks));
  spawn(queue, poll(&clock, "late", 1500ms, 1, &ticks));
  queue.runUntilIdle();

  clock.advance(15s);
  EXPECT_EQ(clock.now(), Clock::Instant(15s));

  std::vector<Tick> expected;
  for (int i = 1; i <= 30; ++i) {
    const Clock::Duration at = 500ms * i;
    // On a shared deadline the other sleeps began before the poll's latest
    // one, so they fire first.
    if (at == 1500ms) expected.push_back({"late", at});
    if (at == 2s || at == 4s || at == 6s) expected.push_back({"slow", at});
    expected.push_back({"poll", at});
  }
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(clock.sleeperCount(), 1u) << "only the 500 ms poll is still sleeping";
  endless.cancel();
  queue.runUntilIdle();
  EXPECT_TRUE(endless.isDone());
}

TEST(ManualClock, EqualDeadlinesFireInTheOrderTheSleepsBegan) {
  MainQueue queue;
  ManualClock clock(&queue);
  std::vector<Tick> ticks;
  spawn(queue, poll(&clock, "a", 1s, 1, &ticks));
  spawn(queue, poll(&clock, "b", 1s, 1, &ticks));
  spawn(queue, poll(&clock, "c", 1s, 1, &ticks));
  queue.runUntilIdle();
  clock.advance(999ms);
  EXPECT_TRUE(ticks.empty());
  clock.advance(1ms);
  EXPECT_EQ(ticks, (std::vector<Tick>{{"a", 1s}, {"b", 1s}, {"c", 1s}}));
}

Task<> sleepThenRecord(Clock* clock, Clock::Duration d, std::string* outcome) {
  try {
    co_await clock->sleep(d);
    *outcome = "woke";
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
}

Task<> nestedSleep(Clock* clock, std::string* outcome) { co_await sleepThenRecord(clock, 1h, outcome); }

Task<> checkThenRecord(std::string* outcome) {
  try {
    co_await checkCancellation();
    *outcome = "ran";
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
}

TEST(Cancellation, WakesASleepingTaskAndReachesNestedTasks) {
  MainQueue queue;
  ManualClock clock(&queue);
  std::string direct, nested, untouched;
  const auto a = spawn(queue, sleepThenRecord(&clock, 1h, &direct));
  const auto b = spawn(queue, nestedSleep(&clock, &nested));
  spawn(queue, sleepThenRecord(&clock, 1h, &untouched));
  queue.runUntilIdle();
  EXPECT_EQ(clock.sleeperCount(), 3u);

  a.cancel();
  b.cancel();
  queue.runUntilIdle();
  EXPECT_EQ(direct, "cancelled");
  EXPECT_EQ(nested, "cancelled");
  EXPECT_EQ(untouched, "");
  EXPECT_EQ(clock.sleeperCount(), 1u) << "a cancelled sleep leaves the clock";

  clock.advance(1h);
  EXPECT_EQ(untouched, "woke");
  a.cancel();  // cancelling a finished task changes nothing
}

TEST(Cancellation, ATaskCancelledBeforeItRunsSeesItAtOnce) {
  MainQueue queue;
  ManualClock clock(&queue);
  std::string slept, checked, notCancelled;
  const auto a = spawn(queue, sleepThenRecord(&clock, 1s, &slept));
  const auto b = spawn(queue, checkThenRecord(&checked));
  spawn(queue, checkThenRecord(&notCancelled));
  a.cancel();
  b.cancel();
  queue.runUntilIdle();
  EXPECT_EQ(slept, "cancelled");
  EXPECT_EQ(checked, "cancelled");
  EXPECT_EQ(notCancelled, "ran");
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

Task<> rethrowJoin(TaskHandle<int> handle, std::string* outcome) {
  try {
    co_await handle;
    *outcome = "value";
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
}

TEST(Cancellation, AJoinerSeesTheCancellationError) {
  MainQueue queue;
  ManualClock clock(&queue);
  const auto sleeper = spawn(queue, waitForSleep(&clock, 1s, 1));
  std::string outcome;
  spawn(queue, rethrowJoin(sleeper, &outcome));
  queue.runUntilIdle();
  sleeper.cancel();
  queue.runUntilIdle();
  EXPECT_EQ(outcome, "cancelled");
}

struct Outcomes {
  int woke = 0;
  int cancelled = 0;
};

Task<> sleepCounting(Clock* clock, Clock::Duration d, Outcomes* outcomes) {
  try {
    co_await clock->sleep(d);
    ++outcomes->woke;
  } catch (const CancellationError&) {
    ++outcomes->cancelled;
  }
}

TEST(Cancellation, RacingTheTimerEndsTheSleepOnceByWhicheverCameFirst) {
  // The clock runs no queue of its own, so a fired sleep's resumption waits
  // on the task's queue while the cancellation arrives.
  MainQueue queue;
  ManualClock clock;

  Outcomes firedFirst;
  const auto a = spawn(queue, sleepCounting(&clock, 1s, &firedFirst));
  queue.runUntilIdle();
  clock.advance(1s);
  a.cancel();
  queue.runUntilIdle();
  EXPECT_EQ(firedFirst.woke, 1) << "the deadline came first: the sleep is over";
  EXPECT_EQ(firedFirst.cancelled, 0);
  EXPECT_TRUE(a.isDone());

  Outcomes cancelledFirst;
  const auto b = spawn(queue, sleepCounting(&clock, 1s, &cancelledFirst));
  queue.runUntilIdle();
  b.cancel();
  clock.advance(1s);
  queue.runUntilIdle();
  EXPECT_EQ(cancelledFirst.cancelled, 1);
  EXPECT_EQ(cancelledFirst.woke, 0) << "the passing deadline does not resume it again";
  EXPECT_TRUE(b.isDone());
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

Task<> sleepCountingThenStop(Clock* clock, Clock::Duration d, Outcomes* outcomes, int* finished, int total,
                             MainQueue* queue) {
  co_await sleepCounting(clock, d, outcomes);
  if (++*finished == total) queue->stop();
}

TEST(Cancellation, RacingTheTimerThreadEndsEverySleepExactlyOnce) {
  MainQueue queue;
  MonotonicClock clock;
  constexpr int total = 200;
  Outcomes outcomes;
  int finished = 0;
  std::vector<TaskHandle<>> tasks;
  for (int i = 0; i < total; ++i) {
    tasks.push_back(
        spawn(queue, sleepCountingThenStop(&clock, std::chrono::microseconds(5 * i), &outcomes, &finished, total, &queue)));
  }
  queue.runUntilIdle();
  // The timer thread is firing the earliest deadlines while these arrive.
  for (const auto& task : tasks) task.cancel();
  if (finished < total) queue.run();
  EXPECT_EQ(finished, total);
  EXPECT_EQ(outcomes.woke + outcomes.cancelled, total);
}

TEST(BackgroundPool, RunsTheJobsStillQueuedWhenItIsDestroyed) {
  std::latch release(1), destroying(1);
  std::mutex mutex;
  std::vector<int> ran;
  auto pool = std::make_unique<BackgroundPool>(1);
  pool->post([&] { release.wait(); });
  for (int i = 0; i < 5; ++i) {
    pool->post([&, i] {
      std::lock_guard lock(mutex);
      ran.push_back(i);
    });
  }
  std::thread destroyer([&] {
    destroying.count_down();
    pool.reset();
  });
  destroying.wait();
  release.count_down();
  destroyer.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ManualClock, ADeadlineAlreadyReachedDoesNotSuspend) {
  MainQueue queue;
  ManualClock clock(&queue, Clock::Instant(10s));
  std::string outcome;
  spawn(queue, sleepThenRecord(&clock, 0s, &outcome));
  queue.runUntilIdle();
  EXPECT_EQ(outcome, "woke");
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

}  // namespace
}  // namespace vesk::platform
