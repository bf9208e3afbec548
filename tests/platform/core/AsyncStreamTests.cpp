#include "platform/core/AsyncStream.hpp"

#include <chrono>
#include <coroutine>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"

namespace vesk::platform {
namespace {

// Takes values until the stream ends; `ended` tells that it did.
Task<> drain(AsyncStream<std::string> stream, std::vector<std::string>* seen, bool* ended) {
  while (std::optional<std::string> value = co_await stream.next()) seen->push_back(*value);
  *ended = true;
}

TEST(AsyncStream, ValuesComeInOrderAndFinishEndsAfterThem) {
  MainQueue queue;
  auto [stream, continuation] = AsyncStream<std::string>::makeStream();
  continuation.yield("a");
  continuation.yield("b");
  std::vector<std::string> seen;
  bool ended = false;
  spawn(queue, drain(std::move(stream), &seen, &ended));
  queue.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(ended) << "a waiting consumer stays suspended";

  continuation.yield("c");
  continuation.yield("d");
  continuation.finish();
  continuation.yield("after the end");
  queue.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(ended);
}

TEST(AsyncStream, DestroyingTheLastContinuationFinishes) {
  MainQueue queue;
  auto made = AsyncStream<std::string>::makeStream();
  std::vector<std::string> seen;
  bool ended = false;
  spawn(queue, drain(std::move(made.first), &seen, &ended));
  {
    auto continuation = std::make_optional(std::move(made.second));
    const auto copy = *continuation;
    continuation.reset();
    copy.yield("x");
    queue.runUntilIdle();
    EXPECT_FALSE(ended) << "a copy still feeds the stream";
  }
  queue.runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"x"});
  EXPECT_TRUE(ended);
}

Task<> keep(Task<std::optional<std::string>> next, std::optional<std::string>* out) { *out = co_await std::move(next); }

// The stream may be let go at every step of a next(): before its task has
// started, while it waits for a value, or while the value is on its way to
// it. The task holds the stream's state, never the stream, and gets the
// value (the sanitizer watches the freed stream).
TEST(AsyncStream, TheStreamMayBeLetGoAtEveryStepOfANext) {
  enum class Goes { taskMade, waiting, valueOnItsWay };
  const struct {
    Goes step;
    const char* name;
  } cases[] = {{Goes::taskMade, "before the task started"},
               {Goes::waiting, "while it waits for a value"},
               {Goes::valueOnItsWay, "while the value is on its way"}};
  for (const auto& [step, name] : cases) {
    SCOPED_TRACE(name);
    MainQueue queue;
    auto made = AsyncStream<std::string>::makeStream();
    auto stream = std::make_unique<AsyncStream<std::string>>(std::move(made.first));
    Task<std::optional<std::string>> next = stream->next();
    if (step == Goes::taskMade) stream.reset();
    std::optional<std::string> got;
    const TaskHandle<> consumer = spawn(queue, keep(std::move(next), &got));
    queue.runUntilIdle();
    if (step == Goes::waiting) stream.reset();
    made.second.yield("v");
    if (step == Goes::valueOnItsWay) stream.reset();
    queue.runUntilIdle();
    EXPECT_FALSE(stream);
    EXPECT_TRUE(consumer.isDone());
    EXPECT_EQ(got, "v");
  }
}

TEST(AsyncStream, ACancelledConsumerEndsAtOnce) {
  MainQueue queue;
  auto [stream, continuation] = AsyncStream<std::string>::makeStream();
  std::vector<std::string> seen;
  bool ended = false;
  const auto consumer = spawn(queue, drain(std::move(stream), &seen, &ended));
  queue.runUntilIdle();
  ASSERT_FALSE(ended);

  consumer.cancel();
  queue.runUntilIdle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(consumer.isDone());
  continuation.yield("too late");
  queue.runUntilIdle();
  EXPECT_TRUE(seen.empty());
}

TEST(AsyncStream, AConsumerCancelledBeforeItAwaitsGetsNothing) {
  MainQueue queue;
  auto [stream, continuation] = AsyncStream<std::string>::makeStream();
  continuation.yield("buffered");
  std::vector<std::string> seen;
  bool ended = false;
  const auto consumer = spawn(queue, drain(std::move(stream), &seen, &ended));
  consumer.cancel();
  queue.runUntilIdle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(seen.empty());
}

TEST(AsyncStream, ProducersOnOtherThreadsKeepTheirOwnOrder) {
  MainQueue queue;
  auto [stream, continuation] = AsyncStream<std::string>::makeStream();
  std::vector<std::string> seen;
  bool ended = false;
  spawn(queue, drain(std::move(stream), &seen, &ended));
  queue.runUntilIdle();
  {
    std::vector<std::jthread> producers;
    for (const char* prefix : {"p", "q"}) {
      producers.emplace_back([prefix, continuation = continuation] {
        for (int i = 0; i < 200; ++i) continuation.yield(prefix + std::to_string(i));
      });
    }
  }
  continuation.finish();
  queue.runUntilIdle();
  ASSERT_TRUE(ended);
  ASSERT_EQ(seen.size(), 400u);
  int nextP = 0;
  int nextQ = 0;
  for (const std::string& value : seen) {
    int& next = value[0] == 'p' ? nextP : nextQ;
    EXPECT_EQ(value.substr(1), std::to_string(next++));
  }
}

// A coroutine that starts at once on the calling thread, outside any
// executor, and frees itself at its end.
struct Unexecuted {
  struct promise_type {
    Unexecuted get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
};

// A stream, its consumer's record, and a producer on a plain thread that
// shares them: a producer stuck in its call (the fault looked for) keeps them
// all in place after the test has given up on it.
struct PlainThreadScene {
  PlainThreadScene() : PlainThreadScene(AsyncStream<int>::makeStream()) {}
  explicit PlainThreadScene(std::pair<AsyncStream<int>, AsyncStream<int>::Continuation> made)
      : stream(std::move(made.first)), feed(std::move(made.second)) {}

  AsyncStream<int> stream;
  AsyncStream<int>::Continuation feed;
  std::optional<int> first;
  std::thread::id resumedOn;
  std::optional<int> second;
  bool ended = false;
};

// Awaits the next value with no executor, so the producer's call resumes it
// there and then; then awaits again at once.
Unexecuted consumeTwice(PlainThreadScene* scene) {
  scene->first = co_await scene->stream.next();
  scene->resumedOn = std::this_thread::get_id();
  scene->second = co_await scene->stream.next();
  scene->ended = true;
}

using Feed = void (*)(const AsyncStream<int>::Continuation&);

// Calls `feed` on the scene's continuation from a plain thread of its own,
// giving that thread's id; none when the call has not returned after ten
// seconds (the thread is then left behind, stuck, holding the scene).
std::optional<std::thread::id> fedFromPlainThread(const std::shared_ptr<PlainThreadScene>& scene, Feed feed) {
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread producer([scene, feed, returned] {
    feed(scene->feed);
    returned->set_value();
  });
  const std::thread::id id = producer.get_id();
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    producer.detach();
    return std::nullopt;
  }
  producer.join();
  return id;
}

// A consumer with no executor is resumed inside the producer's call, on the
// producer's plain thread, once that call has let the stream's lock go: the
// resumed consumer takes the lock itself (for the value, then to await
// again), and would wait for it forever under a producer still holding it.
// So each producer's call must return; ten seconds is the bound past which
// it never will.
TEST(AsyncStream, AConsumerWithNoExecutorIsResumedOnTheProducersThreadOutsideTheLock) {
  const Feed finish = [](const AsyncStream<int>::Continuation& feed) { feed.finish(); };
  const struct Case {
    const char* name;
    Feed feed;
    std::optional<int> first;
  } cases[] = {
      {"a value", [](const AsyncStream<int>::Continuation& feed) { feed.yield(5); }, 5},
      {"the end", finish, std::nullopt},
  };
  constexpr const char* stuck = "the producer's call never returned: it resumed the consumer under the stream's lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Executor::current(), nullptr);
    const auto scene = std::make_shared<PlainThreadScene>();
    consumeTwice(scene.get());
    const std::optional<std::thread::id> fedOn = fedFromPlainThread(scene, c.feed);
    ASSERT_TRUE(fedOn) << stuck;
    EXPECT_EQ(scene->resumedOn, *fedOn) << "resumed inside the producer's call";
    EXPECT_EQ(scene->first, c.first);
    // Awaiting again (at once, from the first producer's call) left the
    // consumer waiting or, once the stream had ended, done.
    ASSERT_TRUE(fedFromPlainThread(scene, finish)) << stuck;
    EXPECT_TRUE(scene->ended);
    EXPECT_EQ(scene->second, std::nullopt);
  }
}

}  // namespace
}  // namespace vesk::platform
