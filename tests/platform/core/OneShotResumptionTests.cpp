// The one-shot resumption behind joins, sleeps and a stream's next value:
// whichever of the event and the cancellation comes first resumes the
// coroutine, exactly once and on its executor, and takes away what the other
// registered. Each order is forced by hand: one side runs from inside the
// other (a handler registered ahead on the same token, or an executor that
// acts as the resumption is posted). And every await leaves nothing behind
// on its task's token, nor a child token on its parents.

#include "platform/core/Resumption.hpp"

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/AsyncStream.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"
#include "tests/support/TaskProbes.hpp"

namespace vesk::platform {
namespace one_shot_resumption {

using namespace std::chrono_literals;
using detail::handlerCount;
using detail::Resumption;

// A coroutine that counts each time it is resumed, and never ends, so a
// second resumption is counted rather than undefined.
struct Counting {
  struct promise_type {
    Counting get_return_object() { return Counting{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

Counting counting(int* resumptions) {
  for (;;) {
    co_await std::suspend_always{};
    ++*resumptions;
  }
}

struct CountingCoroutine {
  int resumptions = 0;
  Counting coroutine = counting(&resumptions);
  CountingCoroutine() { coroutine.handle.resume(); }  // now suspended at its first await
  ~CountingCoroutine() { coroutine.handle.destroy(); }
  std::coroutine_handle<> handle() const { return coroutine.handle; }
};

TEST(OneShotResumption, EachOrderResumesOnceOnTheExecutorAndLeavesNothingOnTheToken) {
  enum class Order {
    eventThenCancel,
    cancelThenEvent,
    eventInsideCancel,        // a handler registered ahead fires it inside cancel()
    cancelWhileEventPosts,    // the event has settled it; the cancel comes as it posts
    eventWhileCancelPosts,    // the cancel has settled it; the event comes as it posts
    claimThenCancel,
    cancelThenClaim,
  };
  const struct Case {
    const char* name;
    Order order;
    bool cancelled;  // which side settled it, as forced by the order
  } cases[] = {
      {"event, then cancel", Order::eventThenCancel, false},
      {"cancel, then event", Order::cancelThenEvent, true},
      {"event inside cancel", Order::eventInsideCancel, false},
      {"cancel while the event posts", Order::cancelWhileEventPosts, false},
      {"event while the cancel posts", Order::eventWhileCancelPosts, true},
      {"claim, then cancel", Order::claimThenCancel, false},
      {"cancel, then claim", Order::cancelThenClaim, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingCoroutine coroutine;
    testing::PostHook executor;
    const auto token = std::make_shared<CancellationToken>();
    const auto resumption = std::make_shared<Resumption>(coroutine.handle(), &executor);
    if (c.order == Order::eventInsideCancel) {
      token->addHandler([&resumption] { EXPECT_TRUE(resumption->fire()); });
    }
    int withdrawn = 0;
    ASSERT_TRUE(resumption->listen(token, [&withdrawn] { ++withdrawn; }));
    bool claimed = false;
    switch (c.order) {
      case Order::eventThenCancel:
        EXPECT_TRUE(resumption->fire());
        token->cancel();
        break;
      case Order::cancelThenEvent:
        token->cancel();
        EXPECT_FALSE(resumption->fire());
        break;
      case Order::eventInsideCancel:
        token->cancel();
        break;
      case Order::cancelWhileEventPosts:
        executor.onPost = [&token] { token->cancel(); };
        EXPECT_TRUE(resumption->fire());
        break;
      case Order::eventWhileCancelPosts:
        executor.onPost = [&resumption] { EXPECT_FALSE(resumption->fire()); };
        token->cancel();
        break;
      case Order::claimThenCancel:
        claimed = resumption->claim();
        EXPECT_TRUE(claimed);
        token->cancel();
        break;
      case Order::cancelThenClaim:
        token->cancel();
        claimed = resumption->claim();
        EXPECT_FALSE(claimed);
        break;
    }
    EXPECT_EQ(coroutine.resumptions, 0) << "never resumed inside the call that settled it";
    executor.queue.runUntilIdle();
    EXPECT_EQ(coroutine.resumptions, claimed ? 0 : 1) << "a claim goes on without a resumption";
    EXPECT_EQ(resumption->wasCancelled(), c.cancelled);
    EXPECT_EQ(withdrawn, c.cancelled ? 1 : 0) << "only a cancellation that wins withdraws the waiter";
    EXPECT_EQ(handlerCount(*token), 0u);
  }
}

TEST(OneShotResumption, AnAlreadyCancelledTokenRegistersNothing) {
  CountingCoroutine coroutine;
  MainQueue queue;
  const auto token = std::make_shared<CancellationToken>();
  token->cancel();
  const auto resumption = std::make_shared<Resumption>(coroutine.handle(), &queue);
  EXPECT_FALSE(resumption->listen(token, [] { ADD_FAILURE() << "nothing to withdraw"; }));
  EXPECT_FALSE(resumption->isSettled()) << "the awaiter goes on by itself";
  EXPECT_EQ(handlerCount(*token), 0u);
}

Task<int> sleepThen(Clock* clock, Clock::Duration d, int value) {
  co_await clock->sleep(d);
  co_return value;
}

// Records its own token, then runs `body`.
Task<> withToken(std::shared_ptr<CancellationToken>* token, Task<> body) {
  co_await testing::OwnToken{token};
  co_await std::move(body);
}

Task<> joining(TaskHandle<int> handle, std::string* outcome) {
  try {
    *outcome = std::to_string(co_await handle);
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
}

Task<> sleeping(Clock* clock, std::string* outcome) {
  try {
    co_await clock->sleep(1s);
    *outcome = "slept";
  } catch (const CancellationError&) {
    *outcome = "cancelled";
  }
}

Task<> taking(AsyncStream<int>* stream, std::string* outcome) {
  const std::optional<int> value = co_await stream->next();
  *outcome = value ? std::to_string(*value) : "none";
}

// Every await that hears its task's cancellation takes its handler away
// however it ends: by its event, by the cancellation, or by not suspending at
// all (the event already there).
TEST(OneShotResumption, EveryAwaitLeavesNothingOnItsTasksToken) {
  struct Run {
    MainQueue queue;
    ManualClock clock{&queue};
    std::shared_ptr<CancellationToken> token;
    std::string outcome;
    std::optional<TaskHandle<int>> awaited;
    std::optional<AsyncStream<int>> stream;
    std::optional<AsyncStream<int>::Continuation> feed;

    // Joins a task that sleeps `d`, then gives `value`.
    Task<> joinSleeper(Clock::Duration d, int value) {
      awaited = spawn(queue, sleepThen(&clock, d, value));
      return joining(*awaited, &outcome);
    }
    // Awaits the next value of a new stream.
    Task<> takeNext() {
      auto [made, continuation] = AsyncStream<int>::makeStream();
      stream.emplace(std::move(made));
      feed.emplace(std::move(continuation));
      return taking(&*stream, &outcome);
    }
  };
  const struct Case {
    const char* name;
    std::function<Task<>(Run&)> start;
    std::function<void(Run&)> end;  // empty: the await does not suspend
    std::string outcome;
  } cases[] = {
      {"join ended by the task", [](Run& r) { return r.joinSleeper(1s, 7); }, [](Run& r) { r.clock.advance(1s); },
       "7"},
      {"join of a task already ended",
       [](Run& r) {
         Task<> join = r.joinSleeper(0s, 8);
         r.queue.runUntilIdle();
         return join;
       },
       nullptr, "8"},
      {"join cancelled", [](Run& r) { return r.joinSleeper(1s, 7); },
       [](Run& r) {
         r.token->cancel();
         r.queue.runUntilIdle();
         r.clock.advance(1s);  // the awaited task ends too
       },
       "cancelled"},
      {"sleep ended by its deadline", [](Run& r) { return sleeping(&r.clock, &r.outcome); },
       [](Run& r) { r.clock.advance(1s); }, "slept"},
      {"sleep cancelled", [](Run& r) { return sleeping(&r.clock, &r.outcome); },
       [](Run& r) { r.token->cancel(); }, "cancelled"},
      {"next value yielded", [](Run& r) { return r.takeNext(); }, [](Run& r) { r.feed->yield(3); }, "3"},
      {"next value finished", [](Run& r) { return r.takeNext(); }, [](Run& r) { r.feed->finish(); }, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run run;
    const TaskHandle<> task = spawn(run.queue, withToken(&run.token, c.start(run)));
    run.queue.runUntilIdle();
    ASSERT_TRUE(run.token);
    if (c.end) {
      EXPECT_FALSE(task.isDone());
      EXPECT_EQ(handlerCount(*run.token), 1u) << "the await listens while it waits";
      c.end(run);
      run.queue.runUntilIdle();
    }
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(handlerCount(*run.token), 0u);
  }
}

TEST(OneShotResumption, AChildTakesItsRelaysOutOfEveryParent) {
  const auto a = std::make_shared<CancellationToken>();
  const auto b = std::make_shared<CancellationToken>();
  {
    const CancellationToken child({a, nullptr, b, a});
    EXPECT_EQ(handlerCount(*a), 2u);
    EXPECT_EQ(handlerCount(*b), 1u);
  }
  EXPECT_EQ(handlerCount(*a), 0u);
  EXPECT_EQ(handlerCount(*b), 0u);

  // Children going in any order, the oldest first as a long-lived parent
  // sees them, each taking out its own relay only.
  std::vector<std::unique_ptr<CancellationToken>> children;
  const std::vector<std::shared_ptr<const CancellationToken>> parent{a};
  for (int i = 0; i < 5; ++i) children.push_back(std::make_unique<CancellationToken>(parent));
  const auto survivor = std::make_shared<CancellationToken>(parent);
  bool heard = false;
  survivor->addHandler([&heard] { heard = true; });
  for (auto& child : children) child.reset();
  EXPECT_EQ(handlerCount(*a), 1u);
  a->cancel();
  EXPECT_TRUE(heard) << "the relay that stayed is the survivor's";
}

// What a child token's owner keeps beside it: a handler on the token that
// writes into the owner, as a model's handler would.
struct ChildOwner {
  ChildOwner(const std::shared_ptr<CancellationToken>& parent, int* heardBy)
      : token(std::vector<std::shared_ptr<const CancellationToken>>{parent}), heard(heardBy) {
    token.addHandler([this] {
      ++calls;
      ++*heard;
    });
  }
  CancellationToken token;
  int* heard;
  int calls = 0;
};

// A parent runs its handlers outside its lock, having taken them all out
// first. A handler registered ahead of a child's relay may destroy the child
// (its owner going with it); the relay, still called after, must find the
// child gone and run none of its handlers, which would write into an owner
// that no longer exists (AddressSanitizer reports it). A child left alive is
// cancelled as ever.
TEST(OneShotResumption, AChildDestroyedByAnEarlierHandlerOfItsCancellingParentHearsNothing) {
  const auto parent = std::make_shared<CancellationToken>();
  std::unique_ptr<ChildOwner> destroyed;
  parent->addHandler([&destroyed] { destroyed.reset(); });
  int heardByDestroyed = 0;
  int heardByKept = 0;
  destroyed = std::make_unique<ChildOwner>(parent, &heardByDestroyed);
  const ChildOwner kept(parent, &heardByKept);
  ASSERT_EQ(handlerCount(*parent), 3u);

  parent->cancel();
  EXPECT_EQ(destroyed, nullptr) << "the handler ahead ran";
  EXPECT_EQ(heardByDestroyed, 0) << "a destroyed child runs no handler";
  EXPECT_EQ(heardByKept, 1);
  EXPECT_TRUE(kept.token.isCancelled());
}

}  // namespace one_shot_resumption
}  // namespace vesk::platform
