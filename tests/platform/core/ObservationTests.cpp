#include "platform/core/Observation.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/BlockedThread.hpp"

namespace vesk::platform {
namespace {

enum class Member { city, status };

using testing::isBlocked;

// The observer's call holds on until the remover has either returned or is
// blocked, waiting for that call to end: a removal that returns while the
// observer still runs shows as a call past the removal.
TEST(ObserverRegistry, RemovalOnAnotherThreadWaitsForTheRunningCall) {
  ObserverRegistry<Member> registry;
  std::latch entered(1);
  std::atomic<pid_t> remover{0};
  std::atomic<bool> removing{false}, removed{false}, ranPastRemoval{false};
  Observation observation = registry.observe(Member::city, [&] {
    entered.count_down();
    while (!(removing && (removed || isBlocked(remover)))) std::this_thread::yield();
    if (removed) ranPastRemoval = true;
  });

  std::thread notifier([&] { registry.notify(Member::city); });
  entered.wait();
  std::thread removerThread([&] {
    remover = ::gettid();
    removing = true;
    observation.reset();
    removed = true;
  });
  removerThread.join();
  notifier.join();
  EXPECT_FALSE(ranPastRemoval);
}

// Removed from inside its own call, directly or from a call nested in it on
// the same thread, an observer's removal returns at once (no wait on itself)
// and the observer is not called again.
TEST(ObserverRegistry, RemovalFromInsideItsOwnCallDoesNotWaitForItself) {
  ObserverRegistry<Member> registry;
  int cityCalls = 0;
  std::optional<Observation> city;
  city = registry.observe(Member::city, [&] {
    ++cityCalls;
    city->reset();
  });
  registry.notify(Member::city);
  registry.notify(Member::city);
  EXPECT_EQ(cityCalls, 1);

  int statusCalls = 0;
  Observation status = registry.observe(Member::status, [&] {
    ++statusCalls;
    registry.notify(Member::city);
  });
  Observation nested = registry.observe(Member::city, [&] { status.reset(); });
  registry.notify(Member::status);
  registry.notify(Member::status);
  EXPECT_EQ(statusCalls, 1);
}

TEST(ObserverRegistry, RemovedEarlierInTheRoundOrAfterTheRegistryIsGone) {
  std::vector<std::string> calls;
  auto registry = std::make_unique<ObserverRegistry<Member>>();
  Observation second;
  Observation first = registry->observe(Member::city, [&] {
    calls.push_back("first");
    second.reset();
  });
  second = registry->observe(Member::city, [&] { calls.push_back("second"); });
  Observation other = registry->observe(Member::status, [&] { calls.push_back("other"); });
  registry->notify(Member::city);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});

  registry.reset();
  first.reset();  // the registry is gone: nothing to remove, nothing to wait for
}

// Many threads notify while observers come and go: once an observer's
// removal has returned, it is never seen running.
TEST(ObserverRegistry, NoCallIsSeenAfterRemovalReturnsUnderConcurrentNotifications) {
  ObserverRegistry<Member> registry;
  constexpr int notifiers = 4, rounds = 200;
  std::atomic<bool> stop{false};
  std::atomic<int> callsPastRemoval{0};
  std::latch started(notifiers + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < notifiers; ++i) {
    threads.emplace_back([&] {
      started.arrive_and_wait();
      while (!stop) registry.notify(Member::city);
    });
  }
  started.arrive_and_wait();
  for (int round = 0; round < rounds; ++round) {
    auto removed = std::make_shared<std::atomic<bool>>(false);
    auto first = std::make_shared<std::atomic<bool>>(false);
    std::latch called(1);
    Observation observation = registry.observe(Member::city, [&, removed, first] {
      if (*removed) ++callsPastRemoval;
      if (!first->exchange(true)) called.count_down();
      if (*removed) ++callsPastRemoval;
    });
    called.wait();
    observation.reset();
    *removed = true;
  }
  stop = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(callsPastRemoval.load(), 0);
}

}  // namespace
}  // namespace vesk::platform
