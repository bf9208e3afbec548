#include "platform/core/NotificationCenter.hpp"

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

const NotificationName landed{"landed"};
const NotificationName other{"other"};

TEST(NotificationCenter, PostCallsTheNamesObserversInOrderBeforeReturning) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto first = center.addObserver(landed, [&] { calls.push_back("first"); });
  auto second = center.addObserver(landed, [&] { calls.push_back("second"); });
  auto unrelated = center.addObserver(other, [&] { calls.push_back("other"); });

  center.post(landed);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  first.reset();
  calls.clear();
  center.post(landed);
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST(NotificationCenter, TheDefaultCentreIsOne) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

TEST(NotificationCenter, ConcurrentPostsAndObserversStayConsistent) {
  NotificationCenter center;
  std::atomic<int> heard{0};
  auto steady = center.addObserver(landed, [&] { ++heard; });
  std::latch start(4);
  std::vector<std::thread> threads;
  for (int p = 0; p < 2; ++p) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 500; ++i) center.post(landed);
    });
  }
  for (int o = 0; o < 2; ++o) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 500; ++i) auto passing = center.addObserver(landed, [] {});
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(heard.load(), 1000);
}

}  // namespace
}  // namespace vesk::platform
