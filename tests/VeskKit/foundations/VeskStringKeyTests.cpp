/*
 * Guards the VeskStringKey table: its size and order, the shape of the key texts, the lookup from
 * text to key, hashing and localized lookup. Several tests walk allVeskStringKeys and look at each
 * key through rawValue, so adding or removing a key means updating the expected total and perhaps
 * the count of its family.
 */
#include "VeskKit/foundations/VeskStringKey.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "tests/support/FixtureBundle.hpp"

namespace vesk {
namespace {

// Strictly rising neighbours prove order and uniqueness at once, since a repeated key would
// compare equal.
TEST(VeskStringKeyTests, TableHoldsEveryKeyOnceInByteOrder) {
  ASSERT_EQ(allVeskStringKeys.size(), 1941u);
  EXPECT_EQ(rawValue(allVeskStringKeys.front()), "a11y_account");
  EXPECT_EQ(rawValue(allVeskStringKeys.back()), "widget_wide_label");
  for (std::size_t i = 1; i < allVeskStringKeys.size(); ++i) {
    // string_view compares as unsigned bytes, a prefix first.
    EXPECT_LT(rawValue(allVeskStringKeys[i - 1]), rawValue(allVeskStringKeys[i])) << i;
  }
  // Compares the enumerators themselves, so their numeric order must follow the byte order of the
  // texts. An underscore (0x5F) sorts before lower-case letters, which puts account_sub_renews
  // ahead of account_subscribe_arrow.
  for (const auto& [earlier, later] : {std::pair{VeskStringKey::account_sub_renews, VeskStringKey::account_subscribe_arrow},
                                       {VeskStringKey::dt_settings_adv_network, VeskStringKey::dt_settings_advanced},
                                       {VeskStringKey::notif_state_reconnecting, VeskStringKey::notifications_detail_gone},
                                       {VeskStringKey::a11y_launch_cinema, VeskStringKey::a11y_launch_cinema_skip}}) {
    EXPECT_LT(earlier, later) << rawValue(earlier);
  }
}

TEST(VeskStringKeyTests, KeyTextsAreSnakeCaseOfEightToFiftyOneCharacters) {
  // 1000 starts above the real lengths, so the first key replaces it.
  std::size_t shortest = 1000, longest = 0;
  for (const VeskStringKey key : allVeskStringKeys) {
    const std::string_view text = rawValue(key);
    shortest = std::min(shortest, text.size());
    longest = std::max(longest, text.size());
    for (const char c : text) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << text;
    }
  }
  EXPECT_EQ(shortest, rawValue(VeskStringKey::app_name).size());
  EXPECT_EQ(longest, rawValue(VeskStringKey::dt_settings_networks_current_untrusted_ignored_wifi).size());
  EXPECT_EQ(shortest, 8u);
  EXPECT_EQ(longest, 51u);
}

// A family is the text before the first underscore, as widget is for widget_wide_label.
TEST(VeskStringKeyTests, FamiliesHoldTheirNumberOfKeys) {
  std::map<std::string, int> families;
  for (const VeskStringKey key : allVeskStringKeys) {
    const std::string_view text = rawValue(key);
    ++families[std::string(text.substr(0, text.find('_')))];
  }
  // Has to run before the lookups below, because operator[] would add a missing family to the map.
  EXPECT_EQ(families.size(), 50u);
  EXPECT_EQ(families["dt"], 602);
  EXPECT_EQ(families["web"], 384);
  EXPECT_EQ(families["tg"], 132);
  EXPECT_EQ(families["cross"], 95);
  EXPECT_EQ(families["paywall"], 84);
  EXPECT_EQ(families["widget"], 28);
  EXPECT_EQ(families["app"], 1);
}

TEST(VeskStringKeyTests, RawValueRoundTripsAndNothingElseMatches) {
  for (const VeskStringKey key : allVeskStringKeys) {
    EXPECT_EQ(veskStringKeyFromRawValue(rawValue(key)), key) << rawValue(key);
  }
  EXPECT_EQ(rawValue(VeskStringKey::widget_status_signed_out), "widget_status_signed_out");
  // Near misses: other case, added spaces, a character short or extra. Matching is exact and trims
  // nothing.
  for (const std::string_view text : {"Widget_status_signed_out", "widget_status_signed_out ", " widget_status_signed_out",
                                      "", "widget_status_signed_ou", "widget_status_signed_outs", "zzz", "a"}) {
    EXPECT_EQ(veskStringKeyFromRawValue(text), std::nullopt) << text;
  }
  // The explicit length 9 takes in the NUL after the eight characters, which must prevent a match.
  EXPECT_EQ(veskStringKeyFromRawValue(std::string_view("app_name\0", 9)), std::nullopt);
}

TEST(VeskStringKeyTests, KeyHashesAsItsText) {
  std::unordered_set<std::size_t> hashes;
  for (const VeskStringKey key : allVeskStringKeys) {
    EXPECT_EQ(std::hash<VeskStringKey>{}(key), std::hash<std::string_view>{}(rawValue(key)));
    EXPECT_EQ(std::hash<VeskStringKey>{}(key), std::hash<std::string>{}(std::string(rawValue(key))));
    hashes.insert(std::hash<VeskStringKey>{}(key));
  }
  // Distinct texts may share a hash, so the bound stays a little below the 1941 keys.
  EXPECT_GT(hashes.size(), 1900u);
  EXPECT_NE(VeskStringKey::widget_status_unknown, VeskStringKey::widget_status_signed_out);
}

TEST(VeskStringKeyTests, LocalizedFallsBackToTheKeyText) {
  testing::FixtureBundle fixture;
  fixture.localization("ru", {{"widget_status_disconnected", "Не защищено"}, {"app_name", ""}});
  const auto ru = platform::Bundle::open(fixture.path() / "ru.lproj");
  EXPECT_EQ(localized(VeskStringKey::widget_status_disconnected, *ru), "Не защищено");
  // No entry exists for this key, so its own text comes back; the bundle opened from the fixture
  // itself gives the same result.
  EXPECT_EQ(localized(VeskStringKey::widget_status_unknown, *ru), "widget_status_unknown");
  EXPECT_EQ(localized(VeskStringKey::app_name, *ru), "") << "an empty entry is still an entry";
  EXPECT_EQ(localized(VeskStringKey::widget_status_unknown, *fixture.open()), "widget_status_unknown");
}

}  // namespace
}  // namespace vesk
