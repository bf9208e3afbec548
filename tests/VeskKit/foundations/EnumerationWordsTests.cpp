// The enumerations stored as their raw words: every case has exactly one word,
// the words are read back exactly, and the JSON form is the word.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/foundations/AutoConnectMode.hpp"
#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskKit/foundations/VeskThemeMode.hpp"

namespace vesk {
namespace {

namespace json = platform::json;

// Left undefined on purpose: an enumeration added to the type list without its own specialization
// does not compile.
template <class E>
struct Words;

// Gives the typed tests one set of names for an enumeration whose list and parsing function are
// named after it. A further specialization has to provide the same members.
template <>
struct Words<VeskAccent> {
  // Refers to the enumeration's own list, so a case added there makes the size check fail until
  // `expected` has it too.
  static constexpr const auto& all = allVeskAccents;
  static std::optional<VeskAccent> fromRawValue(std::string_view word) { return veskAccentFromRawValue(word); }
  static inline const std::vector<std::pair<VeskAccent, std::string_view>> expected = {
      {VeskAccent::blue, "blue"},   {VeskAccent::indigo, "indigo"}, {VeskAccent::teal, "teal"},
      {VeskAccent::green, "green"}, {VeskAccent::amber, "amber"},   {VeskAccent::pink, "pink"}};
  // Near misses: wrong letter case, surrounding spaces, the empty text, and "system", which is a
  // word of VeskThemeMode but not of this enumeration.
  static inline const std::vector<std::string_view> notWords = {"Pink",   "PINK", " pink", "pink ",
                                                                 "",       "violet", "system"};
  static constexpr VeskAccent sample = VeskAccent::amber;
  // The quotes belong to the value, because the JSON form is a string.
  static constexpr std::string_view sampleJSON = R"("amber")";
};

template <>
struct Words<VeskThemeMode> {
  static constexpr const auto& all = allVeskThemeModes;
  static std::optional<VeskThemeMode> fromRawValue(std::string_view word) { return veskThemeModeFromRawValue(word); }
  static inline const std::vector<std::pair<VeskThemeMode, std::string_view>> expected = {
      {VeskThemeMode::system, "system"}, {VeskThemeMode::light, "light"}, {VeskThemeMode::dark, "dark"},
      {VeskThemeMode::midnight, "midnight"}, {VeskThemeMode::sand, "sand"}};
  static inline const std::vector<std::string_view> notWords = {"Dark", "SAND", " dark", "", "auto", "blue"};
  static constexpr VeskThemeMode sample = VeskThemeMode::midnight;
  static constexpr std::string_view sampleJSON = R"("midnight")";
};

template <>
struct Words<AutoConnectMode> {
  static constexpr const auto& all = allAutoConnectModes;
  static std::optional<AutoConnectMode> fromRawValue(std::string_view word) {
    return autoConnectModeFromRawValue(word);
  }
  // Order matters here as in the other specializations: entry i is compared with entry i of `all`.
  static inline const std::vector<std::pair<AutoConnectMode, std::string_view>> expected = {
      {AutoConnectMode::untrustedWifi, "untrustedWifi"},
      {AutoConnectMode::anyWifi, "anyWifi"},
      {AutoConnectMode::cellular, "cellular"},
      {AutoConnectMode::everyNetwork, "everyNetwork"}};
  // "Wifi", not the interface word's "WiFi".
  static inline const std::vector<std::string_view> notWords = {"untrustedWiFi", "AnyWifi", " cellular", "", "wiFi"};
  static constexpr AutoConnectMode sample = AutoConnectMode::everyNetwork;
  static constexpr std::string_view sampleJSON = R"("everyNetwork")";
};

// Holds no state; it exists to carry the type parameter, so each test below runs once per
// enumeration, nine runs in total.
template <class E>
class EnumerationWords : public ::testing::Test {};

using Enumerations = ::testing::Types<VeskAccent, VeskThemeMode, AutoConnectMode>;
TYPED_TEST_SUITE(EnumerationWords, Enumerations);

TYPED_TEST(EnumerationWords, CasesAndWordsInDeclarationOrder) {
  using W = Words<TypeParam>;
  // Has to stop the test on a mismatch, because the loop uses the positions of `expected` to index
  // `all`.
  ASSERT_EQ(W::all.size(), W::expected.size());
  for (std::size_t i = 0; i < W::expected.size(); ++i) {
    EXPECT_EQ(W::all[i], W::expected[i].first) << i;
    EXPECT_EQ(rawValue(W::expected[i].first), W::expected[i].second);
    EXPECT_EQ(W::fromRawValue(W::expected[i].second), W::expected[i].first);
  }
}

TYPED_TEST(EnumerationWords, RawValueConstructorIsExactAndNeverFallsBack) {
  for (const std::string_view word : Words<TypeParam>::notWords) {
    // A near miss must give nullopt, not a default case, so the caller can tell that the word was
    // unknown.
    EXPECT_EQ(Words<TypeParam>::fromRawValue(word), std::nullopt) << word;
  }
}

TYPED_TEST(EnumerationWords, EncodesAsItsWordAndReadsBack) {
  using W = Words<TypeParam>;
  // Pins the written form. The round trip below would also succeed if values were encoded as
  // numbers, so it cannot show this by itself.
  EXPECT_EQ(json::encode(W::sample), W::sampleJSON);
  for (const TypeParam value : W::all) {
    EXPECT_EQ(json::decode<TypeParam>(json::encode(value)), value) << rawValue(value);
  }
}

}  // namespace
}  // namespace vesk
