#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/support/wire/DeflectionContent.hpp"
#include "tests/support/WireDocument.hpp"

namespace vesk {
namespace {

using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

Document suggestion(const char* step, const char* icon) {
  return {{"title_key", std::string("troubleshoot_step_") + step + "_cause"},
          {"body_key", std::string("troubleshoot_step_") + step + "_action"},
          {"icon", icon}};
}

Document content() {
  return {{"version", 3},
          {"categories",
           {{"connection", {{"suggestions", {suggestion("internet", "globe"), suggestion("wait", "clock")}}}},
            {"billing", {{"suggestions", {suggestion("plan", "help")}}}}}}};
}

TEST(DeflectionContentTests, ReadsTopicsAndSuggestionsInOrder) {
  const DeflectionContent c = decodeWire<DeflectionContent>(content());
  EXPECT_EQ(c, DeflectionContent(3, {{"connection", DeflectionCategory({
                                                        {"troubleshoot_step_internet_cause",
                                                         "troubleshoot_step_internet_action", "globe"},
                                                        {"troubleshoot_step_wait_cause",
                                                         "troubleshoot_step_wait_action", "clock"},
                                                    })},
                                     {"billing", DeflectionCategory({{"troubleshoot_step_plan_cause",
                                                                      "troubleshoot_step_plan_action", "help"}})}}));
  ASSERT_TRUE(c.category(SupportDeflectionCategory::connection));
  EXPECT_EQ(c.category(SupportDeflectionCategory::connection)->suggestions.at(1).icon, "clock");
  EXPECT_FALSE(c.category(SupportDeflectionCategory::account));
  EXPECT_EQ(VeskJSON::decoder().decode<DeflectionContent>(VeskJSON::encoder().encode(c)), c);
}

TEST(DeflectionContentTests, AnEmptyDocumentHasNoSuggestionsForAnyTopic) {
  const DeflectionContent c = decodeWire<DeflectionContent>({{"version", 1}, {"categories", Document::object()}});
  EXPECT_EQ(c.version, 1);
  for (const SupportDeflectionCategory topic : enumerationCases<SupportDeflectionCategory>) {
    EXPECT_FALSE(c.category(topic)) << rawValue(topic);
  }
  EXPECT_EQ(VeskJSON::encoder().encode(c), R"({"version":1,"categories":{}})");
}

TEST(DeflectionContentTests, AnUnknownTopicIsKeptButNoCategoryReachesIt) {
  Document d = content();
  d["categories"]["streaming"] = {{"suggestions", {suggestion("server", "refresh")}}};
  d["categories"]["Billing"] = {{"suggestions", Document::array()}};
  const DeflectionContent c = decodeWire<DeflectionContent>(d);
  EXPECT_EQ(c.categories.size(), 4u);
  EXPECT_EQ(c.categories.count("streaming"), 1u);
  for (const SupportDeflectionCategory topic : enumerationCases<SupportDeflectionCategory>) {
    const DeflectionCategory* found = c.category(topic);
    if (found) {
      EXPECT_NE(found, &c.categories.at("streaming"));
    }
  }
}

TEST(DeflectionContentTests, EveryMemberIsRequired) {
  testing::expectRequired<DeflectionContent>(
      content(), {
                     {{"version"}, "1"},
                     {{"categories"}, Document::array()},
                     {{"categories", "billing", "suggestions"}, Document::object()},
                 });
  testing::expectRequired<DeflectionSuggestion>(suggestion("wait", "clock"), {
                                                                                 {{"title_key"}, 4},
                                                                                 {{"body_key"}, true},
                                                                                 {{"icon"}, Document::array()},
                                                                             });
  Document noIcon = content();
  noIcon["categories"]["connection"]["suggestions"][1].erase("icon");
  EXPECT_TRUE(decodingFailure<DeflectionContent>(noIcon));
  Document numericTitle = content();
  numericTitle["categories"]["connection"]["suggestions"][0]["title_key"] = 12;
  EXPECT_TRUE(decodingFailure<DeflectionContent>(numericTitle));
  EXPECT_TRUE(decodingFailure<DeflectionContent>(edited(content(), {"version"}, Document("1"))));
  EXPECT_TRUE(decodingFailure<DeflectionContent>(edited(content(), {"version"}, Document(1.5))));
  EXPECT_TRUE(decodingFailure<DeflectionContent>(edited(content(), {"categories", "billing"}, Document(nullptr))));
}

TEST(DeflectionContentTests, MemberOrderDoesNotMatterButSuggestionOrderDoes) {
  const std::string forward =
      R"({"version":3,"categories":{"a":{"suggestions":[]},"b":{"suggestions":[{"title_key":"t","body_key":"b","icon":"i"}]}}})";
  const std::string backward =
      R"({"categories":{"b":{"suggestions":[{"icon":"i","body_key":"b","title_key":"t"}]},"a":{"suggestions":[]}},"version":3})";
  EXPECT_EQ(VeskJSON::decoder().decode<DeflectionContent>(forward),
            VeskJSON::decoder().decode<DeflectionContent>(backward));

  Document swapped = content();
  std::swap(swapped["categories"]["connection"]["suggestions"][0], swapped["categories"]["connection"]["suggestions"][1]);
  EXPECT_NE(decodeWire<DeflectionContent>(swapped), decodeWire<DeflectionContent>(content()));
  EXPECT_NE(decodeWire<DeflectionContent>(edited(content(), {"version"}, Document(4))),
            decodeWire<DeflectionContent>(content()));
  // Topic names compare as Unicode text.
  EXPECT_EQ(DeflectionContent(1, {{"caf\xC3\xA9", DeflectionCategory({})}}),
            DeflectionContent(1, {{"cafe\xCC\x81", DeflectionCategory({})}}));
}

TEST(DeflectionContentTests, CategoriesAreTheSixExactWords) {
  const std::array<std::pair<SupportDeflectionCategory, const char*>, 6> words = {{
      {SupportDeflectionCategory::billing, "billing"},
      {SupportDeflectionCategory::connection, "connection"},
      {SupportDeflectionCategory::account, "account"},
      {SupportDeflectionCategory::other, "other"},
      {SupportDeflectionCategory::bugMostlyWorks, "bug_mostly_works"},
      {SupportDeflectionCategory::bugBroken, "bug_broken"},
  }};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(enumerationCases<SupportDeflectionCategory>[i], words[i].first);
    EXPECT_EQ(rawValue(words[i].first), words[i].second);
    EXPECT_EQ(enumerationFromWord<SupportDeflectionCategory>(words[i].second), words[i].first);
  }
  for (const char* word : {"Billing", "bug-broken", "bugBroken", "mostlyWorks", ""}) {
    EXPECT_FALSE(enumerationFromWord<SupportDeflectionCategory>(word)) << word;
  }
}

}  // namespace
}  // namespace vesk
