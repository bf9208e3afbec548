/*
 * Checks a holder that remembers one protocol ladder with the time it arrived, next to a flag
 * saying whether the tunnel is down. The flag decides whether record() keeps a ladder, and
 * current() returns it only within its lifetime. Callers pass the time in, so ageing is tested
 * without waiting. The last test uses one hint from several threads at once.
 */
#include "VeskKit/tunnel_config/provider/TunnelLadderHint.hpp"

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Ladder = std::vector<std::string>;

// The base instant for the tests; other times are offsets in seconds from it.
const Date t = Date::fromUnixSeconds(1700000000);
const Ladder wireguard{"wireguard"};
const Ladder realityFirst{"xray-reality", "amneziawg", "wireguard"};

TEST(TunnelLadderHint, ANewHintHasNoLadderAndTheTunnelDown) {
  TunnelLadderHint hint;
  EXPECT_TRUE(hint.isTunnelDown());
  EXPECT_EQ(hint.current(t), Ladder{});
  EXPECT_EQ(TunnelLadderHint::timeToLive, std::chrono::seconds(86400));
}

TEST(TunnelLadderHint, TheSharedHintIsOneInstance) {
  EXPECT_EQ(&TunnelLadderHint::shared(), &TunnelLadderHint::shared());
}

TEST(TunnelLadderHint, ALadderLivesForADayFromWhenItArrived) {
  TunnelLadderHint hint;
  hint.record(wireguard, t);
  struct Case {
    double secondsAfter;
    Ladder expected;
  };
  // The lifetime includes its start and excludes its end: 0 and 86399.999 seconds return the
  // ladder, 86400 does not. A time before the arrival, even by a millisecond, also returns
  // nothing.
  const Case cases[] = {
      {0, wireguard},   {1, wireguard},       {86399, wireguard}, {86399.999, wireguard},
      {86400, Ladder{}}, {86401, Ladder{}},   {-1, Ladder{}},     {-0.001, Ladder{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hint.current(t.addingTimeInterval(c.secondsAfter)), c.expected) << c.secondsAfter;
  }
  // An aged-out ladder is not erased: a clock set back reads it again.
  EXPECT_EQ(hint.current(t.addingTimeInterval(10)), wireguard);
}

TEST(TunnelLadderHint, OnlyANonEmptyLadderRecordedWhileDownIsKept) {
  TunnelLadderHint hint;
  hint.record(std::nullopt, t);
  hint.record(Ladder{}, t);
  EXPECT_EQ(hint.current(t), Ladder{});

  hint.record(realityFirst, t);
  hint.record(Ladder{}, t.addingTimeInterval(5));
  hint.record(std::nullopt, t.addingTimeInterval(5));
  EXPECT_EQ(hint.current(t.addingTimeInterval(86399)), realityFirst) << "an empty ladder erased or re-dated the kept one";

  hint.setTunnelDown(false);
  EXPECT_FALSE(hint.isTunnelDown());
  // While the tunnel is up, even a good ladder is dropped, and the one kept earlier stays.
  hint.record(wireguard, t.addingTimeInterval(60));
  EXPECT_EQ(hint.current(t.addingTimeInterval(60)), realityFirst) << "recorded while the tunnel was up";

  hint.setTunnelDown(true);
  hint.record(wireguard, t.addingTimeInterval(60));
  EXPECT_EQ(hint.current(t.addingTimeInterval(60)), wireguard);
  // 86400 + 59 seconds after t is 86399 seconds after the second record at t + 60, so it is still
  // alive, while the time of the first ladder would have expired.
  EXPECT_EQ(hint.current(t.addingTimeInterval(86400 + 59)), wireguard) << "the newer ladder keeps its own time";
}

TEST(TunnelLadderHint, ClearForgetsTheLadderButNotTheTunnel) {
  TunnelLadderHint hint;
  hint.record(wireguard, t);
  hint.setTunnelDown(false);
  hint.clear();
  EXPECT_EQ(hint.current(t), Ladder{});
  EXPECT_FALSE(hint.isTunnelDown());
}

// Readers on other threads see a ladder whole, never one half-written.
TEST(TunnelLadderHint, ConcurrentUseSeesWholeLadders) {
  TunnelLadderHint hint;
  constexpr int rounds = 2000;
  // The count must equal the threads that wait on it: the writer, the toggler and two readers.
  // With fewer arrivals they would block forever.
  std::latch start(4);
  std::atomic<int> torn{0};
  std::thread writer([&] {
    start.arrive_and_wait();
    for (int i = 0; i < rounds; ++i) hint.record(i % 2 ? wireguard : realityFirst, t);
  });
  std::thread toggler([&] {
    start.arrive_and_wait();
    for (int i = 0; i < rounds; ++i) {
      // The flag goes up on every third round, so some writes may be refused while others replace
      // the ladder.
      hint.setTunnelDown(i % 3 != 0);
      if (i % 100 == 0) hint.clear();
    }
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < rounds; ++i) {
        const Ladder seen = hint.current(t);
        // Empty is a legal result, before the first record or after a clear. The two ladders
        // differ in length and first entry, so a mixture would equal neither.
        if (!seen.empty() && seen != wireguard && seen != realityFirst) ++torn;
        (void)hint.isTunnelDown();
      }
    });
  }
  writer.join();
  toggler.join();
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace vesk
