#include "platform/core/Text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::platform::text {
namespace {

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
  }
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
