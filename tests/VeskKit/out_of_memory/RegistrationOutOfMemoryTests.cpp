// Memory that runs out part way through registering on a cancellation token
// leaves nothing registered: a child token that could not be made takes its
// relays back out of the parents it had reached, and a join or a sleep that
// could not be kept takes its handler back off its task's token and ends
// with the failure, resumed once. Each allocation of the step fails in turn.

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Cancellation.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"
#include "tests/support/TaskProbes.hpp"
#include "tests/support/allocation/FailingAllocation.hpp"

namespace vesk::platform {
namespace registration_out_of_memory {

using namespace std::chrono_literals;
using detail::handlerCount;

TEST(RegistrationOutOfMemory, AChildTokenThatCannotBeMadeLeavesNoRelayInItsParents) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  const auto a = std::make_shared<CancellationToken>();
  const auto b = std::make_shared<CancellationToken>();
  const auto c = std::make_shared<CancellationToken>();
  const std::vector<std::shared_ptr<const CancellationToken>> parents{a, b, c};
  std::size_t failures = 0;
  for (std::size_t allowed = 0;; ++allowed) {
    std::unique_ptr<CancellationToken> child;
    bool failed = false;
    {
      const testing::FailingAllocation failing(allowed);
      try {
        child = std::make_unique<CancellationToken>(parents);
      } catch (const std::bad_alloc&) {
      }
      failed = failing.failed();
    }
    if (!failed) {
      ASSERT_TRUE(child);
      EXPECT_EQ(handlerCount(*a) + handlerCount(*b) + handlerCount(*c), 3u);
      break;
    }
    ++failures;
    EXPECT_FALSE(child);
    EXPECT_EQ(handlerCount(*a), 0u) << "allocation " << allowed;
    EXPECT_EQ(handlerCount(*b), 0u) << "allocation " << allowed;
    EXPECT_EQ(handlerCount(*c), 0u) << "allocation " << allowed;
  }
  EXPECT_GE(failures, 3u) << "a failure came after a relay was registered";
}

struct Seen {
  std::string outcome;
  int resumptions = 0;
};

// Suspends the task and hands its handle out, so the test ends it by hand.
struct HandedOut {
  void** out;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const { *out = handle.address(); }
  void await_resume() const noexcept {}
};

Task<int> endedByHand(void** out) {
  co_await HandedOut{out};
  co_return 4;
}

Task<> joinRecording(std::shared_ptr<CancellationToken>* token, TaskHandle<int> handle, Seen* seen) {
  co_await testing::OwnToken{token};
  try {
    seen->outcome = std::to_string(co_await handle);
  } catch (const std::bad_alloc&) {
    seen->outcome = "bad_alloc";
  }
  ++seen->resumptions;
}

Task<> sleepRecording(std::shared_ptr<CancellationToken>* token, Clock* clock, Seen* seen) {
  co_await testing::OwnToken{token};
  try {
    co_await clock->sleep(1s);
    seen->outcome = "slept";
  } catch (const std::bad_alloc&) {
    seen->outcome = "bad_alloc";
  }
  ++seen->resumptions;
}

// The await's own step (on this thread) runs with its allocations failing in
// turn; the event that ends a kept wait comes after, with memory to spare.
TEST(RegistrationOutOfMemory, AJoinOrASleepThatCannotBeKeptTakesItsHandlerBack) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  for (const bool joins : {true, false}) {
    SCOPED_TRACE(joins ? "join" : "sleep");
    std::size_t failures = 0;
    for (std::size_t allowed = 0;; ++allowed) {
      MainQueue queue;
      ManualClock clock(&queue);
      void* awaited = nullptr;
      std::optional<TaskHandle<int>> shared;
      if (joins) {
        shared = spawn(queue, endedByHand(&awaited));
        queue.runUntilIdle();
      }
      std::shared_ptr<CancellationToken> token;
      Seen seen;
      const TaskHandle<> waiter = joins ? spawn(queue, joinRecording(&token, *shared, &seen))
                                        : spawn(queue, sleepRecording(&token, &clock, &seen));
      bool failed = false;
      {
        const testing::FailingAllocation failing(allowed);
        queue.runUntilIdle();
        failed = failing.failed();
      }
      ASSERT_TRUE(token);
      if (failed) {
        ++failures;
        EXPECT_TRUE(waiter.isDone()) << "allocation " << allowed;
        EXPECT_EQ(seen.outcome, "bad_alloc") << "allocation " << allowed;
        EXPECT_EQ(handlerCount(*token), 0u) << "allocation " << allowed;
        // A cancel now must not resume the coroutine that has gone on.
        waiter.cancel();
      }
      if (joins) {
        std::coroutine_handle<>::from_address(awaited).resume();
      } else {
        clock.advance(1s);
      }
      queue.runUntilIdle();
      EXPECT_EQ(seen.resumptions, 1) << "allocation " << allowed;
      EXPECT_EQ(handlerCount(*token), 0u) << "allocation " << allowed;
      if (!failed) {
        EXPECT_EQ(seen.outcome, joins ? "4" : "slept");
        break;
      }
    }
    EXPECT_GE(failures, 2u) << "a failure came after the handler was registered";
  }
}

}  // namespace registration_out_of_memory
}  // namespace vesk::platform
