#include "platform/core/AsyncStream.hpp"

#include <memory>
#include <optional>
#include <string>
#include <thread>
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

}  // namespace
}  // namespace vesk::platform
