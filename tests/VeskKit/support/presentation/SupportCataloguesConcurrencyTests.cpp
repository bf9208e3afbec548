#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/support/presentation/SupportDeflection.hpp"
#include "VeskKit/support/presentation/SupportFAQItem.hpp"
#include "tests/support/net/ScriptedTransport.hpp"

namespace vesk {
namespace {

// The catalogues are built on first use; eight threads released together
// all take that first use, and all must see the one finished value.
TEST(SupportCataloguesConcurrencyTests, FirstUseFromEightThreadsAtOnceBuildsEachCatalogueOnce) {
  constexpr int threads = 8;
  struct Seen {
    const void* ordered = nullptr;
    const void* ladder = nullptr;
    const void* offline = nullptr;
    const void* byKey = nullptr;
    std::size_t sizes = 0;
  };
  std::vector<Seen> seen(threads);
  testing::Gate start;
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      start.wait();
      Seen& s = seen[i];
      s.ordered = &orderedSupportFAQItems();
      s.ladder = &supportTroubleshootLadder();
      s.offline = &SupportDeflection::offlineLadder();
      s.byKey = &supportTroubleshootStepsByKey();
      s.sizes = orderedSupportFAQItems().size() + supportTroubleshootLadder().size() +
                SupportDeflection::offlineLadder().size() + supportTroubleshootStepsByKey().size();
    });
  }
  start.open();
  for (std::thread& t : workers) t.join();
  for (const Seen& s : seen) {
    EXPECT_EQ(s.ordered, seen[0].ordered);
    EXPECT_EQ(s.ladder, seen[0].ladder);
    EXPECT_EQ(s.offline, seen[0].offline);
    EXPECT_EQ(s.byKey, seen[0].byKey);
    EXPECT_EQ(s.sizes, 9u + 5u + 5u + 10u);
  }
}

}  // namespace
}  // namespace vesk
