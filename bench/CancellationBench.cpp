#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"

namespace {

using vesk::platform::CancellationError;
using vesk::platform::CancellationToken;
using vesk::platform::Clock;
using vesk::platform::MainQueue;
using vesk::platform::ManualClock;
using vesk::platform::Task;
using vesk::platform::TaskHandle;

std::vector<std::unique_ptr<CancellationToken>> childrenOf(const std::shared_ptr<CancellationToken>& parent,
                                                           std::size_t count) {
  const std::vector<std::shared_ptr<const CancellationToken>> parents{parent};
  std::vector<std::unique_ptr<CancellationToken>> children;
  children.reserve(count);
  for (std::size_t i = 0; i < count; ++i) children.push_back(std::make_unique<CancellationToken>(parents));
  return children;
}

// A long-lived parent (a call group's token) letting go of n live children,
// oldest first: each child takes its relay out of the parent as it goes.
void BM_ChildTokensLetGo(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto parent = std::make_shared<CancellationToken>();
  for (auto _ : state) {
    std::vector<std::unique_ptr<CancellationToken>> children = childrenOf(parent, count);
    const auto start = std::chrono::steady_clock::now();
    for (auto& child : children) child.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ChildTokensLetGo)->Arg(1000)->Arg(25000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same parent cancelled while the children live: every relay runs once.
void BM_ParentCancelledWithChildren(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const auto parent = std::make_shared<CancellationToken>();
    std::vector<std::unique_ptr<CancellationToken>> children = childrenOf(parent, count);
    const auto start = std::chrono::steady_clock::now();
    parent->cancel();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ParentCancelledWithChildren)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

Task<int> sleepThenOne(Clock* clock) {
  co_await clock->sleep(std::chrono::seconds(1));
  co_return 1;
}

Task<> leaveWhenCancelled(TaskHandle<int> handle) {
  try {
    (void)co_await handle;
  } catch (const CancellationError&) {
  }
}

// n joiners waiting for tasks that do not end, each cancelled in turn (oldest
// first) and run until it has left; the tasks end after the measured part.
// With one task for all of them, each cancelled joiner is taken out of that
// task's waiters; with a task each, out of a list of one.
void cancelJoiners(benchmark::State& state, bool oneTask) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    MainQueue queue;
    ManualClock clock(&queue);
    std::vector<TaskHandle<int>> awaited{vesk::platform::spawn(queue, sleepThenOne(&clock))};
    std::vector<TaskHandle<>> joiners;
    joiners.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!oneTask && i > 0) awaited.push_back(vesk::platform::spawn(queue, sleepThenOne(&clock)));
      joiners.push_back(vesk::platform::spawn(queue, leaveWhenCancelled(awaited.back())));
    }
    queue.runUntilIdle();
    const auto start = std::chrono::steady_clock::now();
    for (const TaskHandle<>& joiner : joiners) joiner.cancel();
    queue.runUntilIdle();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    clock.advance(std::chrono::seconds(1));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void BM_JoinersOfOneTaskCancelled(benchmark::State& state) { cancelJoiners(state, true); }
BENCHMARK(BM_JoinersOfOneTaskCancelled)->Arg(4000)->Arg(16000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same joiners, each of a task of its own: the floor for the above.
void BM_JoinersOfTheirOwnTasksCancelled(benchmark::State& state) { cancelJoiners(state, false); }
BENCHMARK(BM_JoinersOfTheirOwnTasksCancelled)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

Task<> sleepUntilCancelled(Clock* clock, Clock::Instant deadline) {
  try {
    co_await clock->sleepUntil(deadline);
  } catch (const CancellationError&) {
  }
}

// n tasks asleep, each cancelled in turn and run until it has left; the
// newest goes first, so a clock that looked for a sleeper among those of its
// deadline in scheduling order would pass every one still asleep. With one
// deadline for all of them, each cancelled sleeper is taken out from among
// the others of that deadline; with a deadline each, it is alone in it.
void cancelSleepers(benchmark::State& state, bool oneDeadline) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    MainQueue queue;
    ManualClock clock(&queue);
    std::vector<TaskHandle<>> sleepers;
    sleepers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Clock::Duration offset = oneDeadline ? Clock::Duration::zero() : Clock::Duration(i);
      const Clock::Instant deadline = clock.now() + std::chrono::seconds(1) + offset;
      sleepers.push_back(vesk::platform::spawn(queue, sleepUntilCancelled(&clock, deadline)));
    }
    queue.runUntilIdle();
    const auto start = std::chrono::steady_clock::now();
    for (auto sleeper = sleepers.rbegin(); sleeper != sleepers.rend(); ++sleeper) sleeper->cancel();
    queue.runUntilIdle();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (clock.sleeperCount() != 0) state.SkipWithError("a cancelled sleeper was left on the clock");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void BM_SleepersOfOneDeadlineCancelled(benchmark::State& state) { cancelSleepers(state, true); }
BENCHMARK(BM_SleepersOfOneDeadlineCancelled)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same sleepers, each with a deadline of its own: the floor for the above.
void BM_SleepersOfTheirOwnDeadlinesCancelled(benchmark::State& state) { cancelSleepers(state, false); }
BENCHMARK(BM_SleepersOfTheirOwnDeadlinesCancelled)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
