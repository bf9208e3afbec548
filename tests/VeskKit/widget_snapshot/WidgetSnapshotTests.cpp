#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"

#include <gtest/gtest.h>

#include "tests/support/ConnectedSnapshot.hpp"

namespace vesk {
namespace {

namespace json = platform::json;

std::optional<WidgetSnapshot> decodeSnapshot(std::string_view text) {
  try {
    return json::decode<WidgetSnapshot>(text);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

WidgetSnapshot connectedTeal() { return testing::connectedSnapshot(Date(7.25)); }

TEST(WidgetSnapshotCoding, WritesMembersInOrderAndLeavesAbsentOnesOut) {
  EXPECT_EQ(json::encode(connectedTeal()),
            R"({"status":"connected","city":"Falkenstein","country":"Germany","countryCode":"DE",)"
            R"("plan":"subscribed","signedIn":true,"updatedAt":7.25,"accent":"teal"})");
  EXPECT_EQ(json::encode(WidgetSnapshot::signedOut(Date(0), std::nullopt)),
            R"({"status":"disconnected","plan":"unknown","signedIn":false,"updatedAt":0.0})");
}

TEST(WidgetSnapshotCoding, RoundTripsWithAndWithoutOptionals) {
  for (const WidgetSnapshot& s : {connectedTeal(), WidgetSnapshot::signedOut(Date(12), std::nullopt)}) {
    EXPECT_EQ(decodeSnapshot(json::encode(s)), s);
  }
}

TEST(WidgetSnapshotCoding, ReadingRules) {
  const std::string base = R"("plan":"subscribed","signedIn":true,"updatedAt":0)";
  struct Case {
    std::string json;
    bool readable;
  };
  const Case cases[] = {
      {"{\"status\":\"connected\"," + base + "}", true},
      {"{\"status\":\"connected\",\"city\":null,\"extra\":[1]," + base + "}", true},
      {"{\"status\":\"Connected\"," + base + "}", false},
      {"{" + base + "}", false},
      {"{\"status\":\"connected\",\"city\":5," + base + "}", false},
      {"{\"status\":\"connected\",\"accent\":3," + base + "}", false},
      {R"({"status":"connected","plan":"subscribed","signedIn":1,"updatedAt":0})", false},
      {R"({"status":"connected","plan":"subscribed","signedIn":null,"updatedAt":0})", false},
      {R"({"status":"connected","plan":"subscribed","signedIn":true,"updatedAt":"2024-05-01T12:00:00Z"})", false},
      {R"({"status":"connected","plan":7,"signedIn":true,"updatedAt":0})", false},
      {R"({"status":"connected","signedIn":true,"updatedAt":0})", false},
      {"[]", false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeSnapshot(c.json).has_value(), c.readable) << c.json;
}

TEST(WidgetSnapshotCoding, LenientWords) {
  const auto s = decodeSnapshot(
      R"({"status":"failed","plan":"gold","signedIn":true,"updatedAt":0,"accent":"violet"})");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->plan, WidgetSnapshot::Plan::unknown);
  EXPECT_EQ(s->accent, VeskAccent::blue);
  EXPECT_EQ(s->updatedAt, Date(0));
  const auto noAccent = decodeSnapshot(R"({"status":"failed","plan":"none","signedIn":true,"updatedAt":0})");
  ASSERT_TRUE(noAccent.has_value());
  EXPECT_FALSE(noAccent->accent.has_value());
  EXPECT_EQ(noAccent->plan, WidgetSnapshot::Plan::none);
}

TEST(WidgetSnapshot, SameContentIgnoresOnlyTheTime) {
  WidgetSnapshot a = connectedTeal();
  WidgetSnapshot b = a;
  b.updatedAt = Date(99);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.sameContent(b));
  b.city.reset();
  EXPECT_FALSE(a.sameContent(b));
}

TEST(WidgetSnapshot, PlanWordsInOrderAndHashedAsTheWord) {
  const std::string_view words[] = {"unknown", "none", "subscribed"};
  ASSERT_EQ(WidgetSnapshot::allPlans.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const WidgetSnapshot::Plan plan = WidgetSnapshot::allPlans[i];
    EXPECT_EQ(WidgetSnapshot::rawValue(plan), words[i]);
    EXPECT_EQ(std::hash<WidgetSnapshot::Plan>{}(plan), std::hash<std::string_view>{}(words[i])) << words[i];
  }
}

TEST(WidgetSnapshot, PlanFollowsEntitlement) {
  EXPECT_EQ(WidgetSnapshot::planFor(PaywallEntitlement::unknown), WidgetSnapshot::Plan::unknown);
  EXPECT_EQ(WidgetSnapshot::planFor(PaywallEntitlement::none), WidgetSnapshot::Plan::none);
  EXPECT_EQ(WidgetSnapshot::planFor(PaywallEntitlement::subscribed), WidgetSnapshot::Plan::subscribed);
}

}  // namespace
}  // namespace vesk
