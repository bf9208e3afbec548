#include "platform/core/AsyncStream.hpp"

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
