#include "platform/core/Text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "platform/core/ICUText.hpp"
#include "tests/support/MappedText.hpp"

namespace vesk::platform::text {
namespace {

using vesk::testing::fiveAs32Bits;
using vesk::testing::MappedText;
using vesk::testing::negativeAs32Bits;

const std::string fffd = "\xEF\xBF\xBD";

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RepairedUTF8, ReplacesEachMaximalSubpartWithOneReplacementCharacter) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      // Valid text, NUL and the four-byte edge included, is kept byte for byte.
      {"", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x87\xA9\xF4\x8F\xBF\xBF", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x87\xA9\xF4\x8F\xBF\xBF"},
      // Unicode's own example: a truncated four-byte and three-byte sequence,
      // a lone lead and stray continuation bytes.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
      // Latin-1 text read as UTF-8.
      {"Caf\xE9", "Caf" + fffd},
      {"Caf\xE9!", "Caf" + fffd + "!"},
      // Overlong forms, surrogates and code points above U+10FFFF: every byte.
      {"\xC0\xAF", times(2, fffd)},
      {"\xE0\x80\xAF", times(3, fffd)},
      {"\xED\xA0\x80", times(3, fffd)},
      {"\xF0\x80\x80\xAF", times(4, fffd)},
      {"\xF4\x90\x80\x80", times(4, fffd)},
      {"\xF5\x80", times(2, fffd)},
      {"\xFF\xFE", times(2, fffd)},
      // A sequence cut short at the end is one replacement.
      {"x\xE2\x82", "x" + fffd},
      {"x\xF0\x9F\x87", "x" + fffd},
      // A good lead followed by a new lead: the lead alone is replaced.
      {"\xE2\xC3\xA9", fffd + "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repairedUTF8(c.input), c.expected) << quotedDebug(c.input);
    EXPECT_EQ(repairedUTF8(c.expected), c.expected) << "repairing twice changes " << quotedDebug(c.input);
    EXPECT_EQ(isValidUTF8(c.input), c.input == c.expected) << quotedDebug(c.input);
    EXPECT_TRUE(isValidUTF8(c.expected)) << quotedDebug(c.input);
  }
}

TEST(CanonicalText, EquivalentSpellingsAreEqualAndHashAlike) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      // "é" precomposed and "e" with a combining acute.
      {"caf\xC3\xA9", "cafe\xCC\x81", true},
      // Combining marks of different classes in either order.
      {"a\xCC\xA3\xCC\x81", "a\xCC\x81\xCC\xA3", true},
      // The Ångström sign and "Å".
      {"\xE2\x84\xAB", "\xC3\x85", true},
      {"", "", true},
      // Compatibility forms are not canonical: the "ﬁ" ligature is not "fi".
      {"\xEF\xAC\x81", "fi", false},
      {"Cafe", "cafe", false},
      {"e\xCC\x81", "e", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << quotedDebug(c.a) << " " << quotedDebug(c.b);
    if (c.equal) {
      EXPECT_EQ(canonicalHash(c.a), canonicalHash(c.b)) << quotedDebug(c.a);
      EXPECT_EQ(nfc(c.a), nfc(c.b)) << quotedDebug(c.a);
    }
  }
  EXPECT_EQ(nfc("cafe\xCC\x81"), "caf\xC3\xA9");
}

TEST(CanonicalText, ATextTooLongForICUIsItsOwnNormalForm) {
  // What a 32-bit length made of each: the text up to its first NUL, or its
  // first five bytes.
  const struct {
    std::size_t size;
    std::string_view misread;
  } cases[] = {{negativeAs32Bits, ""}, {fiveAs32Bits, std::string_view("\0\0\0\0\0", 5)}};
  for (const auto& c : cases) {
    const MappedText text(c.size);
    EXPECT_FALSE(canonicallyEqual(text.view(), c.misread)) << c.size;
    EXPECT_FALSE(canonicallyEqual(c.misread, text.view())) << c.size;
  }
}

TEST(GraphemeCount, CountsWhatAReaderSeesAsOneCharacter) {
  struct Case {
    std::string text;
    std::size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"cafe\xCC\x81", 4},
      // A flag is two regional indicators; a family is joined emoji.
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
      // CR LF is one cluster.
      {"a\r\nb", 3},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << quotedDebug(c.text);
}

TEST(GraphemeCount, ATextTooLongForICUCountsOneCharacterPerByteAndSplitsIntoNone) {
  for (const std::size_t size : {negativeAs32Bits, fiveAs32Bits}) {
    const MappedText text(size);
    EXPECT_EQ(graphemeCount(text.view()), size);
    EXPECT_TRUE(graphemes(text.view()).empty()) << size;
  }
}

TEST(Trimming, RemovesWhiteSpaceAndNewlinesAtBothEndsOnly) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {"  Home \t", "Home"},
      {"\n\r\x0B\x0C Home Wi-Fi \r\n", "Home Wi-Fi"},
      // No-break space, next line, line and paragraph separators, ideographic space.
      {"\xC2\xA0\xC2\x85Home\xE2\x80\xA8\xE2\x80\xA9\xE3\x80\x80", "Home"},
      // What is inside stays, and a zero-width space is not white space.
      {" a \n b ", "a \n b"},
      {"\xE2\x80\x8BHome", "\xE2\x80\x8BHome"},
      {" \t\n", ""},
      {"", ""},
      // Ill-formed UTF-8 is no white space, and stays as it is.
      {" \xFF\n", "\xFF"},
      {" \x80\x80", "\x80\x80"},
      {"x \xE3\x80", "x \xE3\x80"},
      {"\xE3\x80 x", "\xE3\x80 x"},
      {"a\x85", "a\x85"},
      {"a\x80\x80\x80\x80", "a\x80\x80\x80\x80"},
      // White space right after ill-formed bytes is trimmed.
      {"a\x80\xE2\x80\xA8", "a\x80"},
      {"a\xE2\xC2\xA0", "a\xE2"},
      {"\xC2\x85\xF0\x9F\x87 ", "\xF0\x9F\x87"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmingWhitespaceAndNewlines(c.input), c.expected) << quotedDebug(c.input);
}

TEST(RemovingWhitespace, RemovesWhiteSpaceAndNewlinesWhereverTheyStand) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {" a \t b\r\n", "ab"},
      {"\xE2\x80\xA8x\xC2\xA0y\xE3\x80\x80", "xy"},
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},
      {" \t\n", ""},
      {"", ""},
      // Ill-formed UTF-8 is kept byte for byte, the white space around it removed.
      {"a \xFF b", "a\xFF" "b"},
      {"\xE3\x80 \xE3\x80\x80x", "\xE3\x80x"},
      {"\xC2 \x85\xC2\x85", "\xC2\x85"},
      {"\xF0\x9F\x87\n", "\xF0\x9F\x87"},
  };
  for (const Case& c : cases) EXPECT_EQ(removingWhitespaceAndNewlines(c.input), c.expected) << quotedDebug(c.input);
}

TEST(Uppercased, FollowsTheLocaleAndExpandsWhereTheRulesSay) {
  struct Case {
    std::string text, locale, expected;
  };
  const Case cases[] = {
      {"helsinki", "", "HELSINKI"},
      {"\xD0\xB1\xD1\x8B\xD1\x81\xD1\x82\xD1\x80\xD0\xBE", "ru", "\xD0\x91\xD0\xAB\xD0\xA1\xD0\xA2\xD0\xA0\xD0\x9E"},
      // "ß" becomes "SS".
      {"stra\xC3\x9F" "e", "de", "STRASSE"},
      // Turkish dotted i; the root locale gives a plain "I".
      {"istanbul", "tr", "\xC4\xB0STANBUL"},
      {"istanbul", "", "ISTANBUL"},
      // A tag that cannot be read falls back to the root rules.
      {"istanbul", "not a tag!", "ISTANBUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(uppercased(c.text, c.locale), c.expected) << c.text << " " << c.locale;
}

TEST(Uppercased, ALocaleTagTooLongForICUIsTheRootLocale) {
  // "tr" and zero bytes, which a 32-bit length reads as "tr".
  for (const std::size_t size : {negativeAs32Bits, (std::size_t{1} << 32) + 2}) {
    const MappedText tag(size, "tr");
    EXPECT_EQ(uppercased("istanbul", tag.view()), "ISTANBUL") << size;
  }
}

// Root casing is the same whatever ICU's default locale: here Turkish, whose
// own rules would dot the capital I and drop the dot from the small one.
TEST(RootCasing, FollowsTheRootRulesWhateverTheDefaultLocale) {
  const icu::Locale previous = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  struct Case {
    ICUCase to;
    std::string text, expected;
  };
  const Case cases[] = {
      {ICUCase::upper, "istanbul", "ISTANBUL"},
      // Full mappings: one letter may become two.
      {ICUCase::upper, "stra\xC3\x9F" "e", "STRASSE"},
      {ICUCase::upper, "\xEF\xAC\x81" "le", "FILE"},
      {ICUCase::lower, "ISTANBUL", "istanbul"},
      {ICUCase::lower, "DE", "de"},
      // Capital dotted I keeps its dot as a combining mark.
      {ICUCase::lower, "\xC4\xB0" "STANBUL", "i\xCC\x87" "stanbul"},
      // Sigma is final at the end of a word.
      {ICUCase::lower, "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
      {ICUCase::lower, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(icuUTF8(icuRootCased(*icuString(c.text), c.to)), c.expected) << c.text;
    if (c.to == ICUCase::upper) {
      EXPECT_EQ(uppercased(c.text), c.expected) << c.text;
    } else {
      EXPECT_EQ(lowercased(c.text), c.expected) << c.text;
    }
  }
  icu::Locale::setDefault(previous, status);
}

TEST(QuotedDebug, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string input, expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {R"(say "hi" it's \ here)", R"("say \"hi\" it\'s \\ here")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\t\n\r", R"("\t\n\r")"},
      // Other controls in lower-case hex without leading zeros, C1 included.
      {"\x01\x1B\x7F\xC2\x85", R"("\u{1}\u{1b}\u{7f}\u{85}")"},
      // Everything else as it is, non-ASCII included.
      {"Z\xC3\xBCrich \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\"Z\xC3\xBCrich \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\""},
      // One U+FFFD for each maximal ill-formed subpart.
      {"a\xFF\xE2\x82", "\"a" + fffd + fffd + "\""},
      {"\xC0\xAF\xF0\x9F\x87x", "\"" + fffd + fffd + fffd + "x\""},
      {"\xED\xA0\x80\xC2\x85", "\"" + times(3, fffd) + "\\u{85}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedDebug(c.input), c.expected) << c.expected;
}

TEST(Graphemes, SplitsIntoUserPerceivedCharacters) {
  using List = std::vector<std::string>;
  EXPECT_EQ(graphemes(""), List{});
  EXPECT_EQ(graphemes("ab"), (List{"a", "b"}));
  // A letter with a combining accent, a flag of two regional indicators and
  // a CR LF pair are one character each.
  EXPECT_EQ(graphemes("e\xCC\x81x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\r\n"),
            (List{"e\xCC\x81", "x", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\r\n"}));
  EXPECT_EQ(graphemes("a\xFF"), (List{"a", fffd}));
}

}  // namespace
}  // namespace vesk::platform::text
