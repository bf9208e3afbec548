#include "platform/core/TextFolding.hpp"

#include <gtest/gtest.h>

#include "tests/support/MappedText.hpp"
#include "tests/support/ScopedEnvironment.hpp"

namespace vesk::platform::text {
namespace {

TEST(TextFoldingTests, FoldsCaseAndDropsAccentsIntoNFC) {
  const struct {
    const char* text;
    bool turkic;
    const char* folded;
  } cases[] = {
      {"Caf\xC3\xA9", false, "cafe"},
      {"CAFE\xCC\x81", false, "cafe"},
      {"Stra\xC3\x9F" "e", false, "strasse"},
      {"\xC3\x85NGSTR\xC3\x96M", false, "angstrom"},
      {"\xCE\x8C\xCE\xA3\xCE\x9F\xCE\xA3", false, "\xCE\xBF\xCF\x83\xCE\xBF\xCF\x83"},  // "ΌΣΟΣ" -> "οσοσ"
      {"\xE3\x82\xAC", false, "\xE3\x82\xAB"},  // the voiced mark of "ガ" is a non-spacing mark too
      {"\xEA\xB0\x80", false, "\xEA\xB0\x80"},  // Hangul syllables survive decomposition
      {"I", false, "i"},
      {"I", true, "\xC4\xB1"},
      {"\xC4\xB0", false, "i"},
      {"", false, ""},
      {"\xFF" "A", false, "\xEF\xBF\xBD" "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(foldedForSearch(c.text, c.turkic), c.folded) << c.text;
}

TEST(TextFoldingTests, CaseFoldingKeepsAccentsAndComposes) {
  const struct {
    std::string text;
    std::string folded;
  } cases[] = {
      {"\xC3\x89", "\xC3\xA9"},    // É gives é
      {"E\xCC\x81", "\xC3\xA9"},   // E and a combining acute compose to é
      {"\xC3\xA9", "\xC3\xA9"},    // the accent stays
      {"STRASSE", "strasse"},
      {"stra\xC3\x9F" "e", "strasse"},  // ß folds in full
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foldedCase(c.text), c.folded) << c.text;
}

TEST(TextFoldingTests, ATextTooLongForICUFoldsToNothing) {
  for (const std::size_t size : {vesk::testing::negativeAs32Bits, vesk::testing::fiveAs32Bits}) {
    const vesk::testing::MappedText text(size);
    EXPECT_FALSE(foldedForSearch(text.view(), false).has_value()) << size;
    EXPECT_FALSE(foldedForSearch(text.view(), true).has_value()) << size;
    EXPECT_FALSE(foldedCase(text.view()).has_value()) << size;
  }
}

TEST(TextFoldingTests, TheLocaleChoosesTurkicFoldingInItsOrder) {
  const struct {
    std::optional<std::string> all, ctype, lang;
    bool turkic;
  } cases[] = {
      {"tr_TR.UTF-8", std::nullopt, std::nullopt, true},
      {"az-Latn-AZ", std::nullopt, std::nullopt, true},
      {"tr", "en_US.UTF-8", "en_US", true},
      {"", "tr_TR", "en_US", true},
      {std::nullopt, std::nullopt, "az_AZ@latin", true},
      {"en_US.UTF-8", "tr_TR", "tr_TR", false},
      {std::nullopt, "C.UTF-8", "tr_TR", false},
      {"trk", std::nullopt, std::nullopt, false},
      {"TR_tr", std::nullopt, std::nullopt, false},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    vesk::testing::ScopedEnvironment env({{"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}});
    EXPECT_EQ(systemLocaleFoldsTurkic(), c.turkic) << c.all.value_or("-") << " " << c.ctype.value_or("-") << " "
                                                   << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace vesk::platform::text
