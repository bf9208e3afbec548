#include <gtest/gtest.h>

#include "VeskKit/account/document/FeatureEvaluation.hpp"
#include "VeskKit/account/document/FeatureView.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/VeskKit/account/document/AccountDocuments.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using platform::json::describe;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;

using FeatureMap = std::map<std::string, FeatureView>;

Document rule(const std::string& platform, std::int64_t belowBuild) {
  return {{"platform", platform}, {"below_build", belowBuild}};
}

FeatureMap features(const Document& document) { return decodeWire<FeatureMap>(document); }

TEST(FeatureSwitchesTests, FeatureViewReadsItsRulesInOrder) {
  const FeatureView feature = decodeWire<FeatureView>({{"off", {rule("*", 0), rule("ios", 120)}}});
  ASSERT_EQ(feature.off().size(), 2u);
  EXPECT_EQ(feature.off()[0].platform(), "*");
  EXPECT_EQ(feature.off()[0].belowBuild(), 0);
  EXPECT_EQ(feature.off()[1].platform(), "ios");
  EXPECT_EQ(feature.off()[1].belowBuild(), 120);
  EXPECT_TRUE(decodeWire<FeatureView>({{"off", Document::array()}}).off().empty());

  EXPECT_NE(feature, decodeWire<FeatureView>({{"off", {rule("ios", 120), rule("*", 0)}}}));
  EXPECT_EQ(VeskJSON::encoder().encode(feature),
            R"({"off":[{"platform":"*","below_build":0},{"platform":"ios","below_build":120}]})");
  EXPECT_EQ(VeskJSON::encoder().encode(decodeWire<FeatureView>({{"off", Document::array()}})), R"({"off":[]})");
}

TEST(FeatureSwitchesTests, EveryMemberOfAFeatureIsRequired) {
  testing::expectRequired<FeatureView>({{"off", {rule("ios", 1)}}}, {{{"off"}, Document::object()}});
  testing::expectRequired<FeatureOffRuleView>(rule("ios", 120), {{{"platform"}, 1}, {{"below_build"}, "120"}});
  Document fractional = rule("ios", 0);
  fractional["below_build"] = 4.5;
  const auto failure = decodingFailure<FeatureView>({{"off", {rule("ios", 1), fractional}}});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted);
  EXPECT_EQ(describe(failure->codingPath()), "off.Index 1.below_build");
}

TEST(FeatureSwitchesTests, IsFeatureEnabled) {
  struct Case {
    const char* name;
    Document features;
    const char* key;
    const char* platform;
    std::optional<std::int64_t> build;
    bool enabled;
  };
  const Document everywhere = {{"f", {{"off", {rule("*", 0)}}}}};
  const Document below120 = {{"f", {{"off", {rule("ios", 120)}}}}};
  const std::vector<Case> cases = {
      {"empty map", Document::object(), "f", "ios", 1, true},
      {"unknown key", below120, "g", "ios", 1, true},
      {"every platform and build", everywhere, "f", "ios", 1, false},
      {"every platform and build, build unknown", everywhere, "f", "macos", std::nullopt, false},
      {"below the bound", below120, "f", "ios", 119, false},
      {"at the bound", below120, "f", "ios", 120, true},
      {"above the bound", below120, "f", "ios", 121, true},
      {"build unknown", below120, "f", "ios", std::nullopt, true},
      {"negative build", below120, "f", "ios", -1, false},
      {"another platform", below120, "f", "android", 1, true},
      {"platform in other letter case", below120, "f", "iOS", 1, true},
      {"key in other letter case", below120, "F", "ios", 1, true},
      {"only the second rule matches", {{"f", {{"off", {rule("android", 0), rule("ios", 200)}}}}}, "f", "ios", 150, false},
      {"no rule matches", {{"f", {{"off", {rule("android", 0), rule("ios", 100)}}}}}, "f", "ios", 150, true},
      {"empty off list", {{"f", {{"off", Document::array()}}}}, "f", "ios", 1, true},
      {"platform * with a bound", {{"f", {{"off", {rule("*", 50)}}}}}, "f", "tv", 49, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFeatureEnabled(c.key, features(c.features), c.platform, c.build), c.enabled) << c.name;
  }
}

}  // namespace
}  // namespace vesk
