#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A compact text of the value: keys in stored order, numbers in their
// shortest form, strings with only `"`, `\` and control bytes escaped, so a
// case can spell the value it expects.
std::string render(const PackJSON& value) {
  switch (value.kind()) {
    case PackJSON::Kind::object: {
      std::string out = "{";
      for (const auto& [key, member] : *value.object()) {
        if (out.size() > 1) out += ",";
        out += render(PackJSON(key)) + ":" + render(member);
      }
      return out + "}";
    }
    case PackJSON::Kind::array: {
      std::string out = "[";
      for (const PackJSON& element : *value.array()) {
        if (out.size() > 1) out += ",";
        out += render(element);
      }
      return out + "]";
    }
    case PackJSON::Kind::string: {
      std::string out = "\"";
      for (const char c : *value.string()) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
      }
      return out + "\"";
    }
    case PackJSON::Kind::number: return fmt::format("{}", *value.number());
    case PackJSON::Kind::boolean: return *value.boolean() ? "true" : "false";
    case PackJSON::Kind::null: return "null";
  }
  return "?";
}

std::optional<std::string> parsed(std::string_view text) {
  try {
    return render(PackJSON::parse(platform::asBytes(text)));
  } catch (const PackJSON::Invalid&) {
    return std::nullopt;
  }
}

const std::nullopt_t invalid = std::nullopt;
#define FFFD "\xEF\xBF\xBD"

TEST(PackJSONTests, GrammarWithoutExtensions) {
  const struct {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {"", invalid},
      {" \t\r\n", invalid},
      {" \t{ }\r\n", "{}"},
      {"{} x", invalid},
      {"{}}", invalid},
      {"\f{}", invalid},  // form feed is no JSON blank
      {"\xEF\xBB\xBF{}", invalid},  // nor is a byte order mark
      {"{} // note", invalid},
      {"/* note */ {}", invalid},
      {"[1,]", invalid},
      {"{\"a\":1,}", invalid},
      {"[,1]", invalid},
      {"[1 2]", invalid},
      {"[", invalid},
      {"]", invalid},
      {"{\"a\" 1}", invalid},
      {"{\"a\":}", invalid},
      {"{a:1}", invalid},
      {"{1:1}", invalid},
      {"[ 1 , [ ] , { } ]", "[1,[],{}]"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"b\":1,\"a\":[true,false,null]}", "{\"a\":[true,false,null],\"b\":1}"},
      // literals
      {"nul", invalid},
      {"nulll", invalid},
      {"True", invalid},
      {"fals", invalid},
      {"t", invalid},
      // numbers
      {"0", "0"},
      {"-0", "-0"},
      {"01", invalid},
      {"[01]", invalid},
      {"-01", invalid},
      {"+1", invalid},
      {".5", invalid},
      {"5.", invalid},
      {"-", invalid},
      {"-a", invalid},
      {"1e", invalid},
      {"1e+", invalid},
      {"1.5e-3", "0.0015"},
      {"1E+2", "100"},
      {"-12.25", "-12.25"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"1e-400", "0"},  // underflow reads as zero, as the C library gives it
      {"1e400", invalid},
      {"-1e400", invalid},
      {"0x10", invalid},
      {"Infinity", invalid},
      {"NaN", invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

TEST(PackJSONTests, StringsEscapesAndSurrogates) {
  const struct {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\u0008\u000c\u000a\u000d\u0009")"},
      {"\"a\tb\"", invalid},    // raw tab
      {"\"a\x01\"", invalid},   // raw control byte
      {"\"a\x7F\"", "\"a\x7F\""},  // DEL is no control byte here
      {R"("\x")", invalid},
      {R"("\U0041")", invalid},
      {R"("\u004")", invalid},
      {R"("\u00G1")", invalid},
      {"\"\\", invalid},
      {"\"abc", invalid},
      {R"("\u0041\u00e9\u20ac")", "\"A\xC3\xA9\xE2\x82\xAC\""},
      {R"("\u0000")", R"("\u0000")"},
      {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\uDE00")", "\"" FFFD "\""},
      {R"("\uD83Dx")", "\"" FFFD "x\""},
      {R"("\uD83D")", "\"" FFFD "\""},
      {R"("\uD83D\u0041")", "\"" FFFD "A\""},
      {R"("\uD83D\n")", "\"" FFFD "\\u000a\""},
      // The second escape of a failed pair is read again, and may pair on.
      {R"("\uD800\uD83D\uDE00")", "\"" FFFD "\xF0\x9F\x98\x80\""},
      {R"("\uD800\uDBFF")", "\"" FFFD FFFD "\""},
      // Invalid digits after a high surrogate still throw.
      {R"("\uD83D\uZZZZ")", invalid},
      {R"("\uD83D\u12")", invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

// Every number reads as the double nearest to it, as the C library's strtod
// rounds: around the edges of exact significands (2^53) and exact powers of
// ten (10^22), with long and short forms of the same value, and at the ends
// of the range.
TEST(PackJSONTests, NumbersReadAsTheNearestDouble) {
  const char* const texts[] = {
      "0", "-0", "0.0", "-0.0e5", "0e-400", "1", "-1", "7", "0.1", "0.3", "-12.5e-3", "3E+2", "1e+0", "1E-0",
      "9007199254740991", "9007199254740992", "9007199254740993", "-9007199254740993", "9007199254740995",
      "90071992547409930e-1", "900719925474099.3", "1234567890123456789", "12345678901234567890",
      "18446744073709551615", "18446744073709551616", "184467440737095516160e-1", "0.000000000000000000001",
      "0.00000000000000000001234567890123456789", "1e22", "1e23", "-1e22", "9007199254740991e22",
      "9007199254740993e22", "4503599627370497e22", "9007199254740991e-22", "4503599627370497e-23", "1e-22",
      "1e-23", "123456789e-22", "7.0e-10", "1e0063", "1e-0063", "1e63", "1e-63", "1e000000000000000022",
      "123.456e-5", "0.00000000000000000000000000000000000001e38", "8.98846567431158e307",
      "1.7976931348623157e308", "4.9e-324", "2.2250738585072014e-308",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124", "2.9802322387695312e-8",
  };
  for (const char* text : texts) {
    const PackJSON value = PackJSON::parse(platform::asBytes(std::string_view(text)));
    ASSERT_TRUE(value.number().has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value.number()), std::bit_cast<std::uint64_t>(std::strtod(text, nullptr)))
        << text;
  }
}

// Plain runs are scanned several bytes at once: a byte that ends a run, or
// one that is not ASCII, is found at every offset of a long text, and bytes
// next to the stops in value are never taken for them.
TEST(PackJSONTests, LongTextsStopAtTheFirstSpecialByteWherePlaced) {
  const struct {
    std::string inserted;
    std::optional<std::string> expected;  // what the inserted bytes read as
  } cases[] = {
      {"\"", invalid},          // ends the text early: what follows is no JSON
      {"\\\"", "\\\""},
      {"\\n", "\\u000a"},
      {"\\u00e9", "\xC3\xA9"},
      {std::string(1, '\0'), invalid},
      {"\x1F", invalid},
      {"\n", invalid},
      {" ", " "},
      {"!", "!"},
      {"#", "#"},
      {"[", "["},
      {"]", "]"},
      {"\x7F", "\x7F"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xFF", FFFD},
      {"\xC3", FFFD},
  };
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const auto& c : cases) {
    for (std::size_t offset = 0, tail = 0; offset <= 20; ++offset, tail = (tail + 5) % 20) {
      // Sometimes near the document's end, where fewer bytes than a word remain.
      const std::string before = filler.substr(0, offset);
      const std::string after = filler.substr(0, tail);
      const std::string text = "\"" + before + c.inserted + after + "\"";
      const std::optional<std::string> expected =
          c.expected ? std::optional<std::string>("\"" + before + *c.expected + after + "\"") : invalid;
      EXPECT_EQ(parsed(text), expected) << c.inserted << " at " << offset;
      EXPECT_EQ(parsed("{" + text + ":1}"), expected ? std::optional<std::string>("{" + *expected + ":1}") : invalid)
          << c.inserted << " in a key at " << offset;
    }
  }
}

// Keys come out in byte order whatever the order they were read in, and of
// equal keys the last one read wins: for objects of a few members and of
// many, with keys that share leading bytes, are prefixes of others, are
// empty, or begin with bytes past ASCII.
TEST(PackJSONTests, MembersAreOrderedByKeyBytesAndTheLastOfEqualKeysWins) {
  const std::vector<std::string> keys = {"",   "a",  "ab", "abc", "abd", "b",   "ba", "z",
                                          "~",  "\x7F", "\xC3\xA9", "\xC3\xA9z", "\xE2\x82\xAC", "aa", "b\xC3\xA9", "B"};
  for (const std::size_t copies : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    for (const std::size_t take : {std::size_t{2}, std::size_t{7}, std::size_t{16}}) {
      // The first `take` keys, each written `copies` times in a scrambled
      // order, every value counting up as it is written.
      std::vector<std::string> order;
      for (std::size_t round = 0; round < copies; ++round) {
        for (std::size_t k = 0; k < take; ++k) order.push_back(keys[(k * 5 + round * 3) % take]);
      }
      std::map<std::string, std::size_t> last;
      std::string text = "{";
      for (std::size_t i = 0; i < order.size(); ++i) {
        text += std::string(i ? "," : "") + "\"" + order[i] + "\":" + std::to_string(i);
        last[order[i]] = i;
      }
      text += "}";
      std::string expected = "{";
      for (const auto& [key, value] : last) {
        expected += std::string(expected.size() > 1 ? "," : "") + "\"" + key + "\":" + std::to_string(value);
      }
      expected += "}";
      EXPECT_EQ(parsed(text), expected) << copies << " copies of " << take << " keys";
    }
  }
}

// Invalid UTF-8 becomes one U+FFFD per maximal ill-formed subpart; valid
// sequences around it are kept.
TEST(PackJSONTests, InvalidUTF8IsReplacedPerMaximalSubpart) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"\xC3\x28", FFFD "("},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x82", FFFD},                   // truncated at the end
      {"\xE2\x82x", FFFD "x"},              // truncated inside
      {"\xF0\x9F\x98x", FFFD "x"},
      {"\xED\xA0\x80", FFFD FFFD FFFD},     // an encoded surrogate
      {"\xC0\xAF", FFFD FFFD},              // overlong
      {"\xE0\x80\x80", FFFD FFFD FFFD},     // overlong
      {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},  // above U+10FFFF
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"\xFF", FFFD},
      {"\x80\x80", FFFD FFFD},
      {"a\xE2\x82\xAC\xE2", "a\xE2\x82\xAC" FFFD},
      {"\xE2\\u0041", FFFD "A"},  // an escape never continues a raw sequence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed("\"" + c.bytes + "\""), "\"" + c.expected + "\"") << c.bytes;
  }
}

std::string nested(std::size_t depth, std::string_view inner) {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(PackJSONTests, OnlyTheOuterEightLevelsAreKept) {
  EXPECT_EQ(parsed(nested(8, "1")), nested(8, "1"));
  EXPECT_EQ(parsed(nested(9, "1")), nested(9, ""));
  // The eighth level keeps members that follow a dropped container.
  EXPECT_EQ(parsed(nested(7, "[[1,[2]],3]")), nested(7, "[[],3]"));
  EXPECT_EQ(parsed(R"({"1":{"2":{"3":{"4":{"5":{"6":{"7":{"8":{"x":1},"y":2}}}}}}}})"),
            R"({"1":{"2":{"3":{"4":{"5":{"6":{"7":{"8":{},"y":2}}}}}}}})");
  // Members that are not stored are still read and checked.
  EXPECT_EQ(parsed(nested(12, "1,")), invalid);
  EXPECT_EQ(parsed(nested(12, R"({"a":01})")), invalid);
  EXPECT_EQ(parsed(nested(12, "\"\\x\"")), invalid);
}

TEST(PackJSONTests, AtMostTenThousandContainersAreOpen) {
  EXPECT_EQ(parsed(nested(10000, "")), nested(9, ""));
  EXPECT_EQ(parsed(nested(10001, "")), invalid);
  EXPECT_EQ(parsed(nested(9999, "{}")), nested(9, ""));
  EXPECT_EQ(parsed(nested(10000, "{}")), invalid);  // the 10001st, even empty
  EXPECT_EQ(parsed(std::string(10001, '[')), invalid);
  EXPECT_EQ(parsed(std::string(1000000, '[')), invalid);
  std::string objects;
  for (int i = 0; i < 10000; ++i) objects += "{\"k\":";
  EXPECT_EQ(parsed(objects + "0" + std::string(10000, '}')).has_value(), true);
  EXPECT_EQ(parsed(objects + "{\"k\":0}" + std::string(10001, '}')), invalid);
  // Closed containers free their frames for siblings.
  EXPECT_EQ(parsed("[" + nested(9999, "") + "," + nested(9999, "") + "]"), "[" + nested(8, "") + "," + nested(8, "") + "]");
}

TEST(PackJSONTests, NeverReadsPastTheEnd) {
  // Each prefix of a document is read from a buffer of its own exact size,
  // so the address sanitizer catches any read beyond it.
  const std::string document = R"({"a":[1.5e+3,-0,true,false,null,"\u00e9\uD83D\uDE00x"],"b":{}})";
  for (std::size_t length = 0; length < document.size(); ++length) {
    const std::vector<std::uint8_t> prefix(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(PackJSON::parse(prefix), PackJSON::Invalid) << length;
  }
  const std::vector<std::uint8_t> whole(document.begin(), document.end());
  EXPECT_NO_THROW(PackJSON::parse(whole));
}

TEST(PackJSONTests, AccessorsAnswerOnlyForTheirKind) {
  const PackJSON value = PackJSON::parse(platform::asBytes(R"({"s":"x","n":2,"b":false,"z":null,"a":[]})"));
  ASSERT_NE(value.object(), nullptr);
  EXPECT_EQ(value.member("s")->string() ? *value.member("s")->string() : "", "x");
  EXPECT_EQ(value.member("s")->number(), std::nullopt);
  EXPECT_EQ(value.member("n")->number(), 2.0);
  EXPECT_EQ(value.member("n")->boolean(), std::nullopt);
  EXPECT_EQ(value.member("b")->boolean(), false);
  EXPECT_TRUE(value.member("z")->isNull());
  EXPECT_EQ(value.member("z")->object(), nullptr);
  EXPECT_NE(value.member("a")->array(), nullptr);
  EXPECT_EQ(value.member("missing"), nullptr);
  EXPECT_EQ(value.member("a")->member("s"), nullptr);
}

// Members are views into the parsed value's storage: any copy of the parsed
// value keeps all of it alive.
TEST(PackJSONTests, TheTreeLivesAsLongAsAnyCopyOfTheParsedValue) {
  PackJSON copy;
  {
    const PackJSON parsed = PackJSON::parse(platform::asBytes(R"({"k":["x",{"y":"z"}],"s":"caf\u00e9"})"));
    copy = parsed;
  }
  ASSERT_NE(copy.member("k"), nullptr);
  const PackJSON& inner = copy.member("k")->array()->begin()[1];
  EXPECT_EQ(*inner.member("y")->string(), "z");
  const PackJSON moved = std::move(copy);
  EXPECT_EQ(*moved.member("k")->array()->begin()->string(), "x");
  EXPECT_EQ(*moved.member("s")->string(), "caf\xC3\xA9");
  EXPECT_EQ(PackJSON::parse(platform::asBytes(R"({"b":[1,"s"],"a":null})")),
            PackJSON::parse(platform::asBytes(R"({"a":null,"b":[1,"s"]})")));
  EXPECT_FALSE(PackJSON::parse(platform::asBytes("[1]")) == PackJSON::parse(platform::asBytes("[2]")));
}

}  // namespace
}  // namespace vesk
