#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/support/presentation/SupportFAQSearch.hpp"
#include "tests/support/MappedText.hpp"
#include "tests/support/ScopedEnvironment.hpp"

namespace vesk {
namespace {

using Item = SupportFAQItem;
using Group = SupportFAQGroup;

// Texts of the catalogue's keys for a test; every other key resolves to "".
struct Texts {
  std::map<VeskStringKey, std::string> byKey;
  mutable int calls = 0;

  std::function<std::string(VeskStringKey)> resolve() const {
    return [this](VeskStringKey key) {
      ++calls;
      const auto it = byKey.find(key);
      return it == byKey.end() ? std::string() : it->second;
    };
  }
};

Texts catalogue() {
  Texts t;
  t.byKey = {
      {VeskStringKey::dt_support_faq_setup_q, "How do I set up Vesk?"},
      {VeskStringKey::dt_support_faq_setup_a, "Download the app and sign in."},
      {VeskStringKey::dt_support_faq_cancel_q, "How do I cancel?"},
      {VeskStringKey::dt_support_faq_cancel_a, "Open your account settings."},
      {VeskStringKey::dt_support_faq_devices_q, "How many devices?"},
      {VeskStringKey::dt_support_faq_devices_a, "Up to five at once."},
      {VeskStringKey::dt_support_faq_speed_q, "Why is it slow?"},
      {VeskStringKey::dt_support_faq_speed_a, "Pick a nearer server."},
      {VeskStringKey::dt_support_faq_blocked_q, "A site blocks me"},
      {VeskStringKey::dt_support_faq_blocked_a, "Try another country."},
      {VeskStringKey::dt_support_faq_printer_q, "My printer vanished"},
      {VeskStringKey::dt_support_faq_printer_a, "Allow the local network."},
      {VeskStringKey::dt_support_faq_printer_a_desktop, "Turn on Local network access in Preferences."},
      {VeskStringKey::dt_support_faq_protocol_q, "Which protocol?"},
      {VeskStringKey::dt_support_faq_protocol_a, "Automatic picks the best."},
      {VeskStringKey::dt_support_faq_knows_q, "What does Vesk know about me?"},
      {VeskStringKey::dt_support_faq_knows_a, "Only your e-mail and your plan."},
      {VeskStringKey::dt_support_faq_refund_q, "Can I get a refund?"},
      {VeskStringKey::dt_support_faq_refund_a, "Within fourteen days, in the caf\xC3\xA9 of your choice."},
  };
  return t;
}

std::vector<SupportFAQSection> all() {
  return {{Group::gettingStarted, {Item::setup, Item::cancel, Item::devices}},
          {Group::connection, {Item::speed, Item::blocked, Item::printer, Item::protocolChoice}},
          {Group::privacyAndMoney, {Item::knows, Item::refund}}};
}

class SupportFAQSearchTests : public ::testing::Test {
 protected:
  // Folding follows the process's locale; these tests name theirs.
  testing::ScopedEnvironment locale_{{"LC_ALL", "en_US.UTF-8"}};
};

TEST_F(SupportFAQSearchTests, AnEmptyOrBlankQueryListsEveryItemWithoutResolvingAny) {
  for (const char* query : {"", "   ", "\n\t \r\n", "\xE2\x80\xA8 "}) {
    const Texts texts = catalogue();
    EXPECT_EQ(SupportFAQSearch::sections(query, false, texts.resolve()), all()) << query;
    EXPECT_EQ(texts.calls, 0) << query;
  }
}

TEST_F(SupportFAQSearchTests, MatchesIgnoreCaseAndAccentsOnEitherSide) {
  const Texts texts = catalogue();
  const struct {
    const char* query;
    std::vector<SupportFAQSection> sections;
  } cases[] = {
      {"CAFE", {{Group::privacyAndMoney, {Item::refund}}}},
      {"  caf\xC3\xA9\n", {{Group::privacyAndMoney, {Item::refund}}}},
      {"CAF\xC3\x89", {{Group::privacyAndMoney, {Item::refund}}}},
      {"Cafe\xCC\x81", {{Group::privacyAndMoney, {Item::refund}}}},
      {"PR\xC3\x8ENTER", {{Group::connection, {Item::printer}}}},
      // The last word of the question and the first of the answer.
      {"vanished allow", {{Group::connection, {Item::printer}}}},
      {"vanished  allow", {}},
      {"allow vanished", {}},
      {"how do i", {{Group::gettingStarted, {Item::setup, Item::cancel}}}},
      {"vesk", {{Group::gettingStarted, {Item::setup}}, {Group::privacyAndMoney, {Item::knows}}}},
      {"plan", {{Group::privacyAndMoney, {Item::knows}}}},
      {"ountr", {{Group::connection, {Item::blocked}}}},
      {"nothing like this", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SupportFAQSearch::sections(c.query, false, texts.resolve()), c.sections) << c.query;
  }
}

TEST_F(SupportFAQSearchTests, TheDesktopAnswerIsSearchedOnlyOnTheDesktop) {
  const Texts texts = catalogue();
  EXPECT_EQ(SupportFAQSearch::sections("preferences", true, texts.resolve()),
            (std::vector<SupportFAQSection>{{Group::connection, {Item::printer}}}));
  EXPECT_TRUE(SupportFAQSearch::sections("preferences", false, texts.resolve()).empty());
  EXPECT_TRUE(SupportFAQSearch::sections("allow the local", true, texts.resolve()).empty());
}

TEST_F(SupportFAQSearchTests, EachSearchResolvesEveryItemsTwoTextsAfresh) {
  Texts texts = catalogue();
  std::vector<VeskStringKey> asked;
  const auto recording = [&](VeskStringKey key) {
    asked.push_back(key);
    return texts.resolve()(key);
  };
  (void)SupportFAQSearch::sections("x", true, recording);
  ASSERT_EQ(asked.size(), 18u);
  EXPECT_EQ(asked[0], VeskStringKey::dt_support_faq_setup_q);
  EXPECT_EQ(asked[1], VeskStringKey::dt_support_faq_setup_a);
  EXPECT_EQ(asked[11], VeskStringKey::dt_support_faq_printer_a_desktop);
  (void)SupportFAQSearch::sections("x", false, recording);
  EXPECT_EQ(asked.size(), 36u);
  EXPECT_EQ(asked[29], VeskStringKey::dt_support_faq_printer_a);
}

TEST_F(SupportFAQSearchTests, BrokenOrEmptyTextsNeverMatch) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"invalid UTF-8", "\xFF\xC3\x28 \xED\xA0\x80"}, {"empty", ""}};
  for (const auto& c : cases) {
    const auto resolve = [&](VeskStringKey) { return c.text; };
    EXPECT_TRUE(SupportFAQSearch::sections("printer", false, resolve).empty()) << c.name;
  }
}

TEST_F(SupportFAQSearchTests, AQueryTooLongForICUFindsNothingWithoutResolvingAny) {
  // "café" and zero bytes; a 32-bit length reads the longer one as "café",
  // which the refund answer holds.
  for (const std::size_t size : {testing::negativeAs32Bits, testing::fiveAs32Bits}) {
    const testing::MappedText query(size, "caf\xC3\xA9");
    const Texts texts = catalogue();
    EXPECT_TRUE(SupportFAQSearch::sections(query.view(), false, texts.resolve()).empty()) << size;
    EXPECT_EQ(texts.calls, 0) << size;
  }
}

TEST_F(SupportFAQSearchTests, TurkishLocaleFoldsTheDottedAndDotlessI) {
  Texts texts;
  texts.byKey = {{VeskStringKey::dt_support_faq_knows_q, "KIRMIZI"}};
  testing::ScopedEnvironment turkish({{"LC_ALL", "tr_TR.UTF-8"}});
  EXPECT_EQ(SupportFAQSearch::sections("k\xC4\xB1rm", false, texts.resolve()),
            (std::vector<SupportFAQSection>{{Group::privacyAndMoney, {Item::knows}}}));
  EXPECT_TRUE(SupportFAQSearch::sections("kirm", false, texts.resolve()).empty());
}

TEST(SupportFAQCatalogueTests, GroupsAndItemsCarryTheirKeysInOrder) {
  EXPECT_EQ(enumerationCases<Group>, (std::array{Group::gettingStarted, Group::connection, Group::privacyAndMoney}));
  EXPECT_EQ(labelKey(Group::gettingStarted), VeskStringKey::dt_support_faq_grp_start);
  EXPECT_EQ(labelKey(Group::connection), VeskStringKey::dt_support_faq_grp_conn);
  EXPECT_EQ(labelKey(Group::privacyAndMoney), VeskStringKey::dt_support_faq_grp_money);
  EXPECT_EQ(id(Group::privacyAndMoney), "privacyAndMoney");

  const std::vector<Item>& ordered = orderedSupportFAQItems();
  EXPECT_EQ(&ordered, &orderedSupportFAQItems());
  EXPECT_EQ(ordered, std::vector<Item>(enumerationCases<Item>.begin(), enumerationCases<Item>.end()));
  const std::vector<std::string> ids = {"setup",   "cancel",  "devices",        "speed",  "blocked",
                                        "printer", "protocolChoice", "knows", "refund"};
  ASSERT_EQ(ordered.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Item item = ordered[i];
    EXPECT_EQ(id(item), ids[i]);
    EXPECT_EQ(enumerationFromWord<Item>(ids[i]), item);
    const std::string stem = ids[i] == "protocolChoice" ? "protocol" : ids[i];
    EXPECT_EQ(rawValue(questionKey(item)), "dt_support_faq_" + stem + "_q");
    EXPECT_EQ(rawValue(answerKey(item)), "dt_support_faq_" + stem + "_a");
    EXPECT_EQ(answerKey(item, false), answerKey(item));
    EXPECT_EQ(answerKey(item, true),
              item == Item::printer ? VeskStringKey::dt_support_faq_printer_a_desktop : answerKey(item));
  }
  EXPECT_EQ(group(Item::devices), Group::gettingStarted);
  EXPECT_EQ(group(Item::protocolChoice), Group::connection);
  EXPECT_EQ(group(Item::knows), Group::privacyAndMoney);
  for (const char* word : {"Setup", "protocol", "ConnectION", "gettingstarted", ""}) {
    EXPECT_FALSE(enumerationFromWord<Item>(word)) << word;
    EXPECT_FALSE(enumerationFromWord<Group>(word)) << word;
  }
  EXPECT_EQ((SupportFAQSection{Group::connection, {Item::speed}}).id(), "connection");
}

}  // namespace
}  // namespace vesk
