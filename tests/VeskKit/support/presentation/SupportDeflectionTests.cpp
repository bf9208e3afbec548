#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/support/presentation/SupportDeflection.hpp"

namespace vesk {
namespace {

using Step = SupportTroubleshootStep;
using Icon = SupportDeflectionIcon;
using Category = SupportDeflectionCategory;

DeflectionSuggestion suggestion(std::string title, std::string body, std::string icon) {
  return DeflectionSuggestion(std::move(title), std::move(body), std::move(icon));
}

DeflectionSuggestion step(const char* name, const char* icon) {
  return suggestion(std::string("troubleshoot_step_") + name + "_cause",
                    std::string("troubleshoot_step_") + name + "_action", icon);
}

DeflectionContent content(std::vector<DeflectionSuggestion> connection) {
  return DeflectionContent(1, {{"connection", DeflectionCategory(std::move(connection))},
                               {"billing", DeflectionCategory({step("plan", "help")})}});
}

std::vector<SupportDeflectionRow> ladder() {
  return {{Step::internet, Icon::globe},
          {Step::server, Icon::refresh},
          {Step::wait, Icon::clock},
          {Step::plan, Icon::help},
          {Step::blocked, Icon::shield}};
}

TEST(SupportDeflectionTests, TheOfflineLadderStandsInWhenNothingUsableCame) {
  const struct {
    const char* name;
    std::optional<Category> category;
    std::optional<DeflectionContent> content;
  } cases[] = {
      {"no category", std::nullopt, content({step("wait", "clock")})},
      {"no content", Category::connection, std::nullopt},
      {"neither", std::nullopt, std::nullopt},
      {"no entry for the category", Category::account, content({step("wait", "clock")})},
      {"an empty list", Category::connection, content({})},
      {"only a mixed suggestion", Category::connection,
       content({suggestion("troubleshoot_step_wait_cause", "troubleshoot_step_plan_action", "clock")})},
      {"only unknown keys", Category::connection,
       content({suggestion("support_error_generic", "support_error_generic", "globe"),
                suggestion("troubleshoot_step_plan_cause_desktop", "troubleshoot_step_plan_action", "help"),
                suggestion("troubleshoot_step_wait_cause ", "troubleshoot_step_wait_action", "clock"),
                suggestion("", "", "")})},
  };
  for (const auto& c : cases) EXPECT_EQ(SupportDeflection::rows(c.category, c.content), ladder()) << c.name;
  EXPECT_EQ(SupportDeflection::offlineLadder(), ladder());
}

TEST(SupportDeflectionTests, SuggestionsNamingOneStepBecomeRowsInOrder) {
  const struct {
    const char* name;
    std::vector<DeflectionSuggestion> suggestions;
    std::vector<SupportDeflectionRow> rows;
  } cases[] = {
      {"the icon is the suggestion's", {step("wait", "shield")}, {{Step::wait, Icon::shield}}},
      {"an unknown icon is help", {step("server", "rocket"), step("internet", "Globe")},
       {{Step::server, Icon::help}, {Step::internet, Icon::help}}},
      {"cause and action may stand either way round",
       {suggestion("troubleshoot_step_blocked_action", "troubleshoot_step_blocked_cause", "globe"),
        suggestion("troubleshoot_step_plan_cause", "troubleshoot_step_plan_cause", "clock")},
       {{Step::blocked, Icon::globe}, {Step::plan, Icon::clock}}},
      {"mixed and unknown suggestions are dropped, the rest kept",
       {suggestion("troubleshoot_step_wait_cause", "troubleshoot_step_plan_action", "clock"), step("plan", "help"),
        suggestion("troubleshoot_step_plan_cause_desktop", "troubleshoot_step_plan_action", "help"),
        step("internet", "refresh")},
       {{Step::plan, Icon::help}, {Step::internet, Icon::refresh}}},
      {"one step twice gives two rows", {step("wait", "clock"), step("wait", "globe")},
       {{Step::wait, Icon::clock}, {Step::wait, Icon::globe}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SupportDeflection::rows(Category::connection, content(c.suggestions)), c.rows) << c.name;
  }
  const auto twice = SupportDeflection::rows(Category::connection, content({step("wait", "clock"), step("wait", "x")}));
  EXPECT_EQ(twice[0].id(), twice[1].id());
  EXPECT_EQ(twice[1].causeKey(), VeskStringKey::troubleshoot_step_wait_cause);
  EXPECT_EQ(twice[1].actionKey(), VeskStringKey::troubleshoot_step_wait_action);
  EXPECT_EQ(SupportDeflection::rows(Category::billing, content({})),
            (std::vector<SupportDeflectionRow>{{Step::plan, Icon::help}}));
}

TEST(SupportDeflectionTests, StepsAndIconsCarryTheirWordsAndKeys) {
  const std::vector<std::string> ids = {"internet", "server", "wait", "plan", "blocked"};
  ASSERT_EQ(supportTroubleshootLadder().size(), ids.size());
  EXPECT_EQ(supportTroubleshootLadder(),
            std::vector<Step>(enumerationCases<Step>.begin(), enumerationCases<Step>.end()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Step s = supportTroubleshootLadder()[i];
    EXPECT_EQ(id(s), ids[i]);
    EXPECT_EQ(enumerationFromWord<Step>(ids[i]), s);
    EXPECT_EQ(rawValue(causeKey(s)), "troubleshoot_step_" + ids[i] + "_cause");
    EXPECT_EQ(rawValue(actionKey(s)), "troubleshoot_step_" + ids[i] + "_action");
  }
  EXPECT_EQ(enumerationCases<Icon>, (std::array{Icon::globe, Icon::refresh, Icon::clock, Icon::help, Icon::shield}));
  for (const Icon i : enumerationCases<Icon>) EXPECT_EQ(supportDeflectionIconNamed(rawValue(i)), i);
  for (const char* word : {"Shield", "", "info"}) {
    EXPECT_EQ(supportDeflectionIconNamed(word), Icon::help) << word;
    EXPECT_FALSE(enumerationFromWord<Icon>(word)) << word;
  }
  EXPECT_FALSE(enumerationFromWord<Step>("Internet"));

  const auto& byKey = supportTroubleshootStepsByKey();
  EXPECT_EQ(byKey.size(), 10u);
  std::multiset<Step> owners;
  for (const auto& [key, owner] : byKey) {
    owners.insert(owner);
    EXPECT_TRUE(key == rawValue(causeKey(owner)) || key == rawValue(actionKey(owner))) << key;
  }
  for (const Step s : enumerationCases<Step>) EXPECT_EQ(owners.count(s), 2u) << id(s);
}

}  // namespace
}  // namespace vesk
