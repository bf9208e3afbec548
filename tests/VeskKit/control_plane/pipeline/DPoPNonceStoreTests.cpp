/*
 * Exercises a store that holds at most one server nonce, with its expiry, for the next signature.
 * Storing replaces what is held, consuming takes it out, claiming drops it without holding the new
 * one, and clearing empties the store. Times are passed in as arguments, so expiry is tested
 * without waiting. The last test lets several threads compete for one nonce.
 */
#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace vesk {
namespace {

const Date stored = Date::fromUnixSeconds(1798761600);

TEST(DPoPNonceStoreTests, OnlyShortNoncesOfTokenCharactersAreKept) {
  // The length limit is inclusive: 256 characters are kept and 257 are refused. The string with a
  // NUL is given its length of 8, because otherwise it would end after "nul" and be acceptable.
  const struct {
    std::string nonce;
    bool kept;
  } cases[] = {
      {"stand-in-nonce-1", true},
      {"AbC09+/=", true},  // base64
      {"a-b_c.d~e!#$%&'*^`|", true},
      {std::string(256, 'n'), true},
      {std::string(257, 'n'), false},
      {std::string(92 * 1024, 'n'), false},
      {"", false},
      {"two words", false},
      {"cut\rhere", false},
      {"line\nbreak", false},
      {std::string("nul\0byte", 8), false},
      {"tab\there", false},
      {"\x7f", false},
      {"quote\"", false},
      {"caf\xc3\xa9", false},
      {"semi;colon", false},
  };
  for (const auto& c : cases) {
    DPoPNonceStore store;
    // An earlier nonce is stored first, so that refusing the new one can be told from emptying the
    // store.
    store.store("earlier", 60, stored);
    store.store(c.nonce, 60, stored);
    EXPECT_EQ(DPoPNonceStore::isAcceptable(c.nonce), c.kept) << c.nonce.substr(0, 20);
    // A refused nonce leaves the earlier one in place.
    EXPECT_EQ(store.consume(stored), c.kept ? c.nonce : "earlier") << c.nonce.substr(0, 20);
  }
}

TEST(DPoPNonceStoreTests, LifetimeIsClampedToZeroThroughAnHour) {
  // The moment of expiry is already too late: with 60 seconds, 59.9 works and 60 does not. A
  // negative lifetime counts as zero, and 7200 is cut to 3600, so it still works at 3599.
  const struct {
    std::int64_t lifetime;
    double askedAfter;
    bool usable;
  } cases[] = {
      {-5, 0, false},  // expires at once
      {0, 0, false},
      {1, 0, true},
      {1, 1, false},
      {60, 59.9, true},
      {60, 60, false},
      {7200, 3599, true},
      {7200, 3600, false},  // clamped to 3600
  };
  for (const auto& c : cases) {
    DPoPNonceStore store;
    store.store("n", c.lifetime, stored);
    const Date asked = stored.addingTimeInterval(c.askedAfter);
    // This must come before consume, which empties the store whether or not the nonce was still
    // usable.
    EXPECT_EQ(store.hasUsableNonce(asked), c.usable) << c.lifetime << " at +" << c.askedAfter;
    EXPECT_EQ(store.consume(asked), c.usable ? std::optional<std::string>("n") : std::nullopt)
        << c.lifetime << " at +" << c.askedAfter;
    // Whatever consume gave, the store is empty now.
    EXPECT_FALSE(store.hasUsableNonce(stored.addingTimeInterval(-100)));
  }
}

TEST(DPoPNonceStoreTests, ANonceIsUsedAtMostOnce) {
  DPoPNonceStore store;
  store.store("n1", 60, stored);
  // Asking twice shows that the query does not use the nonce up.
  EXPECT_TRUE(store.hasUsableNonce(stored));
  EXPECT_TRUE(store.hasUsableNonce(stored));
  EXPECT_EQ(store.consume(stored), "n1");
  EXPECT_EQ(store.consume(stored), std::nullopt);
}

TEST(DPoPNonceStoreTests, AClaimedNonceReplacesTheHeldOneAndIsNeverHeld) {
  DPoPNonceStore store;
  store.store("n1", 60, stored);
  store.claim("");
  store.claim("a b");
  EXPECT_TRUE(store.hasUsableNonce(stored)) << "a nonce that is not acceptable changes nothing";
  store.claim("n2");
  EXPECT_EQ(store.consume(stored), std::nullopt) << "neither the claimed nonce nor the one it replaced";
  store.claim("n3");
  store.store("n4", 60, stored);
  EXPECT_EQ(store.consume(stored), "n4") << "a nonce stored since stays";
}

TEST(DPoPNonceStoreTests, ANewNonceReplacesTheOldButAnEmptyOneIsIgnored) {
  DPoPNonceStore store;
  store.store("n1", 60, stored);
  store.store("", 3600, stored);
  EXPECT_EQ(store.consume(stored.addingTimeInterval(30)), "n1");

  // The second nonce brings its own expiry: if the hour of the first were kept, a nonce would
  // still be usable after 10 seconds.
  store.store("n1", 3600, stored);
  store.store("n2", 10, stored);
  EXPECT_FALSE(store.hasUsableNonce(stored.addingTimeInterval(10)));

  store.store("n3", 60, stored);
  store.clear();
  EXPECT_EQ(store.consume(stored), std::nullopt);
}

TEST(DPoPNonceStoreTests, AnExpiredNonceIsDiscardedWhenAskedFor) {
  DPoPNonceStore store;
  store.store("n1", 60, stored);
  EXPECT_EQ(store.consume(stored.addingTimeInterval(61)), std::nullopt);
  // Asking again at an earlier time finds nothing either: it is gone.
  EXPECT_EQ(store.consume(stored), std::nullopt);
}

TEST(DPoPNonceStoreTests, ConcurrentSignersNeverShareANonce) {
  DPoPNonceStore store;
  store.store("only", 60, stored);
  constexpr int signers = 8;
  // The latch holds each thread until all eight have arrived, so that the calls to consume overlap
  // as much as possible. Without it the first thread could be done before the last one starts.
  std::latch start(signers);
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < signers; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      if (store.consume(stored)) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
}

}  // namespace
}  // namespace vesk
