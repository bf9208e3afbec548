#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/JSON.hpp"
#include "tests/support/HostileJSON.hpp"

namespace vesk::platform::json {
namespace {

struct Pair {
  std::optional<std::int64_t> a;
  std::optional<std::string> b;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// Reads another document from inside a member's text while the outer one is
// still being read.
struct Wrapped {
  Pair inner;
  std::int64_t after = 0;
};

// Asks for the value whole, as a coding written against the parsed Value does.
struct Whole {
  Value value;
};

// An object's members as a member cursor gives them, in order.
struct Ordered {
  std::vector<std::pair<std::string, std::int64_t>> members;
};

// Reads an object's members out of their order, some twice, some missing,
// and writes down what each read gave.
struct Probe {
  std::vector<std::string> read;
};

}  // namespace

template <>
struct Coding<Pair> {
  static Pair decode(const Decoder& d) {
    const KeyedDecoder k = d.keyed();
    return {k.decodeIfPresent<std::int64_t>("a"), k.decodeIfPresent<std::string>("b")};
  }
};

template <>
struct Coding<Wrapped> {
  static Wrapped decode(const Decoder& d) {
    const KeyedDecoder k = d.keyed();
    Wrapped w;
    w.inner = json::decode<Pair>(k.decode<std::string>("inner"));
    w.after = k.decode<std::int64_t>("after");
    return w;
  }
};

template <>
struct Coding<Whole> {
  static Whole decode(const Decoder& d) { return {d.value()}; }
};

template <>
struct Coding<Ordered> {
  static Ordered decode(const Decoder& d) {
    MemberCursor members = d.members("Dictionary<String, Int>");
    Ordered o;
    while (const Decoder* member = members.next()) {
      o.members.emplace_back(members.key(), member->decode<std::int64_t>());
    }
    return o;
  }
};

template <>
struct Coding<Probe> {
  static Probe decode(const Decoder& d) {
    const KeyedDecoder k = d.keyed();
    Probe p;
    p.read.push_back(std::to_string(k.decode<std::int64_t>("dup")));
    for (const char* key : {"k0", "k16", "k15", "k64", "k63", "k1", "k0", "absent", "k199"}) {
      p.read.push_back(k.decodeIfPresent<std::string>(key).value_or("none"));
    }
    p.read.push_back(k.contains("k17") ? "has k17" : "no k17");
    p.read.push_back(k.isAbsentOrNull("nul") ? "nul absent" : "nul present");
    p.read.push_back(k.nested("k13").decode<std::string>());
    return p;
  }
};

namespace {

// What the parsed-Value reader makes of the text, for cases that must read
// alike through decode().
template <class T>
T viaParse(std::string_view text) {
  return decodeValue<T>(parse(text));
}

TEST(JSONReader, ARepeatedKeyReadsAsItsLastValueInItsFirstPlace) {
  const char* text = R"({"a":1,"b":"x","a":2})";
  EXPECT_EQ(decode<Pair>(text), (Pair{2, "x"}));
  // The first value would fail; only the last one is read.
  EXPECT_EQ(decode<Pair>(R"({"a":"no","a":3})"), (Pair{3, std::nullopt}));
  EXPECT_EQ(decode<Pair>(R"({"a":3,"a":null})"), (Pair{std::nullopt, std::nullopt}));

  using Map = std::map<std::string, std::int64_t>;
  EXPECT_EQ(decode<Map>(R"({"z":1,"y":"bad","z":2,"y":4})"), (Map{{"y", 4}, {"z", 2}}));
  std::string many = "{";
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
  many += "\"last\":0}";
  EXPECT_EQ(decode<Map>(many), viaParse<Map>(many));
  EXPECT_EQ(decode<Map>(many).at("k0"), 25);

  // An error in a repeated member names it at its first place's turn.
  try {
    decode<Map>(R"({"p":1,"q":2,"p":"x"})");
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& e) {
    EXPECT_EQ(describe(e.codingPath()), "p");
  }
}

TEST(JSONReader, WhatTheFastReaderCannotHoldReadsAsParseReadsIt) {
  // An integer past 64 bits is a double.
  EXPECT_EQ(decode<double>("123456789012345678901234567890"), 1.2345678901234568e29);
  EXPECT_EQ(decode<std::vector<double>>("[18446744073709551616,-9223372036854775809]"),
            (std::vector<double>{18446744073709551616.0, -9223372036854775809.0}));
  // Nesting within the platform's depth reads; past it the text is not JSON,
  // as parse() has it.
  const auto nested = [](int depth) {
    return "{\"a\":1,\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_EQ(decode<Pair>(nested(300)), (Pair{1, std::nullopt}));
  EXPECT_THROW(decode<Pair>(nested(600)), DecodingError);
  EXPECT_THROW(decode<Pair>(nested(5000)), DecodingError);
  // A byte-order mark may open the text, once.
  EXPECT_EQ(decode<Pair>("\xEF\xBB\xBF{\"a\":5}"), (Pair{5, std::nullopt}));
  EXPECT_THROW(decode<Pair>("\xEF\xBB\xBF\xEF\xBB\xBF{}"), DecodingError);
  // The text ends at its first zero byte, whatever follows it.
  EXPECT_EQ(decode<Pair>(std::string_view("{\"a\":6} \0\xFF{", 11)), (Pair{6, std::nullopt}));
  EXPECT_THROW(decode<Pair>(std::string_view("{\"a\":\0 6}", 9)), DecodingError);
  // An empty view may hold no buffer at all.
  EXPECT_THROW(decode<Pair>(std::string_view{}), DecodingError);
  for (const char* refused : {"1e400", "[-1e400]", "{\"a\":01}", "\"\\ud800\"", "\"\\udc00\"", "{} {}", ""}) {
    EXPECT_THROW(decode<Whole>(refused), DecodingError) << refused;
  }
}

TEST(JSONReader, ParsedObjectsAreTheOnesTheLibraryBuildsRepeatedKeysIncluded) {
  // Objects below and above the size where repeated keys are looked up by
  // index, repeated keys holding values of every kind, nested.
  std::string many = "{";
  for (int i = 0; i < 60; ++i) {
    many += "\"k" + std::to_string(i % 17) + "\":";
    switch (i % 5) {
      case 0: many += std::to_string(i); break;
      case 1: many += R"({"a":1,"b":[1,{"c":2,"c":3}],"a":"again"})"; break;
      case 2: many += "[" + std::to_string(i) + ",null]"; break;
      case 3: many += "\"s" + std::to_string(i) + "\""; break;
      default: many += "-1.5e3"; break;
    }
    many += ",";
  }
  many += R"("tail":{"x":1,"y":2,"x":3}})";
  for (const std::string& text : {many, std::string(R"({"a":1,"b":2,"a":{"a":[1],"a":[2]},"c":3,"b":null})"),
                                  std::string(R"([{"z":1},{},{"z":1,"z":2}])")}) {
    const Value ours = parse(text);
    const Value library = Value::parse(text);
    EXPECT_EQ(ours, library) << text;
    EXPECT_EQ(ours.dump(), library.dump()) << text;
    EXPECT_EQ(parseLenient(text).dump(), library.dump()) << text;
  }
}

// What one read of a text ended in: the value, or the error's kind, path and
// text.
std::string shown(const Pair& p) {
  return (p.a ? std::to_string(*p.a) : "none") + ", " + (p.b ? *p.b : "none");
}
std::string shown(const Value& v) { return v.dump(); }
std::string shown(const Probe& p) {
  std::string out;
  for (const std::string& read : p.read) out += read + "; ";
  return out;
}

template <class T>
std::string outcomeOf(const std::function<T()>& read) {
  try {
    return "value " + shown(read());
  } catch (const DecodingError& e) {
    return "error " + std::to_string(static_cast<int>(e.kind())) + " at \"" + describe(e.codingPath()) + "\": " +
           e.debugDescription();
  }
}

TEST(JSONReader, AnswersOfManyMembersReadInTimeLinearInTheirSize) {
  // A number past 64 bits or past a double, or nesting past the depth, sends
  // a document to the slower reader; a text of many members once took that
  // reader minutes. Each reads as the short document with the same last
  // member does.
  const std::string deep = "\"deep\":" + std::string(600, '[') + std::string(600, ']');
  const std::string object = R"({"a":7,"b":"text"})";
  for (const std::string& last : {std::string(), std::string("\"x\":1e400"),
                                  std::string("\"x\":123456789012345678901234567890"), deep}) {
    const std::string small = testing::paddedObject(object, 0, last);
    const std::string expected = outcomeOf<Pair>([&] { return decode<Pair>(small); });
    const std::string expectedLenient = outcomeOf<Value>([&] { return parseLenient(small); });
    for (const std::size_t size : {testing::hostileSmall, testing::hostileLarge}) {
      const std::string text = testing::paddedObject(object, size, last);
      ASSERT_GE(text.size(), size - 32);
      ASSERT_LE(text.size(), size);
      std::string read, readWhole, readLenient;
      const double seconds = testing::processorSecondsOf([&] {
        read = outcomeOf<Pair>([&] { return decode<Pair>(text); });
        readWhole = outcomeOf<Value>([&] { return decode<Whole>(text).value; });
        readLenient = outcomeOf<Value>([&] { return parseLenient(text); });
      });
      EXPECT_LT(seconds, testing::hostileReadBudgetSeconds) << last << " " << size;
      EXPECT_EQ(read, expected) << last << " " << size;
      EXPECT_EQ(readWhole.substr(0, 5), expected.substr(0, 5)) << last << " " << size;
      EXPECT_EQ(readLenient.substr(0, 5), expectedLenient.substr(0, 5)) << last << " " << size;
    }
  }
}

TEST(JSONReader, KeysReadAsParseReadsThemInObjectsOfEverySize) {
  // Objects below, at and past the sizes where a keyed decoder indexes an
  // object in place, in a table of its own or not at all; "dup" appears
  // first and last, so only its last value may be read, in its first place.
  const auto object = [](std::size_t members, std::string_view first, std::string_view last) {
    std::string text = "{\"dup\":" + std::string(first);
    for (std::size_t i = 0; i < members; ++i) text += ",\"k" + std::to_string(i) + "\":\"v" + std::to_string(i) + "\"";
    return text + ",\"nul\":null,\"dup\":" + std::string(last) + "}";
  };
  struct Dup {
    const char* first;
    const char* last;
  };
  for (const std::size_t members : {0, 1, 13, 14, 15, 60, 61, 62, 200}) {
    for (const Dup dup : {Dup{"\"x\"", "7"}, Dup{"7", "\"y\""}, Dup{"null", "-2"}, Dup{"1", "1.5"}}) {
      const std::string text = object(members, dup.first, dup.last);
      const std::string fast = outcomeOf<Probe>([&] { return decode<Probe>(text); });
      EXPECT_EQ(fast, outcomeOf<Probe>([&] { return viaParse<Probe>(text); })) << text;
      if (std::string_view(dup.last) == "7" && members > 16) {
        EXPECT_EQ(fast, "value 7; v0; v16; v15; " + std::string(members > 64 ? "v64; " : "none; ") +
                            (members > 63 ? "v63; " : "none; ") + "v1; v0; none; " +
                            (members > 199 ? "v199; " : "none; ") + "has k17; nul absent; v13; ")
            << text;
      }
    }
  }
  // A required key that is missing names the object; one of the wrong type
  // names itself, in any object.
  for (const std::size_t members : {0, 20, 100}) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"end\":true}";
    EXPECT_EQ(outcomeOf<Probe>([&] { return decode<Probe>(text); }),
              "error 2 at \"\": No value associated with key CodingKeys(stringValue: \"dup\", intValue: nil) (\"dup\").")
        << text;
    const std::string typed = "{\"dup\":3," + text.substr(1);
    EXPECT_EQ(outcomeOf<Probe>([&] { return decode<Probe>(typed); }),
              members > 0 ? "error 0 at \"k0\": Expected to decode String but found a number instead."
                          : "error 2 at \"\": No value associated with key CodingKeys(stringValue: \"k13\", intValue: nil) (\"k13\").")
        << typed;
  }
}

// `count` distinct keys whose hash names the same slot of the table an
// object of `members` members gets: keys that crowd one run of the table.
std::vector<std::string> crowdedKeys(const std::function<std::uint64_t(std::string_view)>& hash, std::size_t count,
                                     std::size_t members) {
  const std::uint64_t mask = std::bit_ceil(2 * members) - 1;
  std::vector<std::string> keys;
  for (std::size_t i = 0; keys.size() < count; ++i) {
    std::string key = "key-" + std::to_string(i);
    if ((hash(key) & mask) == 0) keys.push_back(std::move(key));
  }
  return keys;
}

// The seed of the keyed hash fixed for a test, and the random one restored
// after it.
class FixedKeySeed {
 public:
  explicit FixedKeySeed(detail::KeySeed seed) : before_(detail::setKeySeed(seed)) {}
  ~FixedKeySeed() { detail::setKeySeed(before_); }
  FixedKeySeed(const FixedKeySeed&) = delete;
  FixedKeySeed& operator=(const FixedKeySeed&) = delete;

 private:
  detail::KeySeed before_;
};

// The seed another process drew, read from the helper's one line.
detail::KeySeed keySeedOfAnotherProcess() {
  detail::KeySeed seed;
  const std::unique_ptr<FILE, int (*)(FILE*)> helper(::popen(VESK_JSON_SEED_HELPER, "r"), ::pclose);
  if (!helper || std::fscanf(helper.get(), "%" SCNx64 " %" SCNx64, &seed.k0, &seed.k1) != 2) {
    ADD_FAILURE() << "no seed from " << VESK_JSON_SEED_HELPER;
  }
  return seed;
}

// The table of repeated keys is spread by a seed no sender can know: drawn
// at random by each process. A fixed seed, zero or any other, would let a
// sender choose keys that crowd the table in every process alike.
TEST(JSONReader, EachProcessDrawsItsOwnKeySeed) {
  const detail::KeySeed mine = detail::setKeySeed({});
  detail::setKeySeed(mine);
  const detail::KeySeed seeds[] = {mine, keySeedOfAnotherProcess(), keySeedOfAnotherProcess()};
  for (std::size_t i = 0; i < std::size(seeds); ++i) {
    EXPECT_NE(seeds[i].k0, 0u) << "process " << i;
    EXPECT_NE(seeds[i].k1, 0u) << "process " << i;
    EXPECT_NE(seeds[i].k0, seeds[i].k1) << "process " << i;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(seeds[i].k0 == seeds[j].k0 && seeds[i].k1 == seeds[j].k1) << "processes " << j << " and " << i;
    }
  }
}

TEST(JSONReader, KeysChosenToCollideSettleByThePlainRule) {
  // Keys crowded under the unseeded standard hash, which the keyed hash
  // spreads, and keys crowded under the keyed hash itself, as a sender who
  // knew the seed would choose them: the readers must give up the table for
  // a sort. Every third key appears again two keys later, among new ones,
  // and the last two keys once more at the end, each time with a new value.
  const detail::KeySeed seed{0x0123456789abcdefu, 0xfedcba9876543210u};
  const FixedKeySeed fixed(seed);
  struct Case {
    const char* name;
    std::function<std::uint64_t(std::string_view)> hash;
    std::size_t distinct;
    bool sorts;
  };
  const auto standard = [](std::string_view key) { return std::uint64_t{std::hash<std::string_view>{}(key)}; };
  const auto keyed = [seed](std::string_view key) { return detail::keyHash(key, seed); };
  for (const Case& c : {Case{"standard", standard, 13, false}, Case{"standard", standard, 300, false},
                        Case{"keyed", keyed, 13, true}, Case{"keyed", keyed, 300, true}}) {
    const std::size_t members = c.distinct + c.distinct / 3 + 2;
    const std::vector<std::string> keys = crowdedKeys(c.hash, c.distinct, members);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      order.push_back(i);
      if (i % 3 == 2) order.push_back(i - 2);
    }
    order.push_back(keys.size() - 2);
    order.push_back(keys.size() - 1);
    ASSERT_EQ(order.size(), members);

    // The plain rule: each key in the place of its first appearance, with
    // the value of its last.
    std::string text = "{";
    std::vector<std::pair<std::string, std::int64_t>> expected;
    std::map<std::string, std::size_t> placeOf;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& key = keys[order[i]];
      text += (i > 0 ? ",\"" : "\"") + key + "\":" + std::to_string(i);
      const auto [at, isNew] = placeOf.emplace(key, expected.size());
      if (isNew) expected.emplace_back(key, 0);
      expected[at->second].second = static_cast<std::int64_t>(i);
    }
    text += "}";
    const std::map<std::string, std::int64_t> expectedMap(expected.begin(), expected.end());
    const std::string label = std::string(c.name) + " " + std::to_string(c.distinct);

    const std::size_t sortedBefore = detail::sortedSettles();
    const Value parsed = parse(text);
    std::vector<std::pair<std::string, std::int64_t>> parsedMembers;
    for (const auto& [key, value] : parsed.items()) parsedMembers.emplace_back(key, value.get<std::int64_t>());
    EXPECT_EQ(parsedMembers, expected) << label;
    EXPECT_EQ(decode<Ordered>(text).members, expected) << label;
    EXPECT_EQ(decode<Whole>(text).value, parsed) << label;
    EXPECT_EQ((decode<std::map<std::string, std::int64_t>>(text)), expectedMap) << label;
    // Four objects settled: by parse() and by the fast reader's three.
    EXPECT_EQ(detail::sortedSettles() - sortedBefore, c.sorts ? 4u : 0u) << label;
  }
}

TEST(JSONReader, AWholeValueIsTheOneParseBuilds) {
  const char* text = R"({"n":[0,-0,-1,18446744073709551615,1.5,1e-400,-0.0],"s":"caf\u00e9\u0000","o":{"k":true,"k":null},"z":{}})";
  const Value fast = decode<Whole>(text).value;
  const Value parsed = viaParse<Whole>(text).value;
  EXPECT_EQ(fast, parsed);
  EXPECT_EQ(fast.dump(), parsed.dump());
  EXPECT_TRUE(fast["n"][3].is_number_unsigned());
}

TEST(JSONReader, ADocumentReadInsideAnotherLeavesTheOuterIntact) {
  const std::string text = R"({"inner":"{\"a\":7,\"b\":\"in\"}","after":9})";
  const Wrapped w = decode<Wrapped>(text);
  EXPECT_EQ(w.inner, (Pair{7, "in"}));
  EXPECT_EQ(w.after, 9);
}

TEST(JSONReader, DeepPathsKeepEveryStep) {
  using Deep = std::vector<std::vector<std::map<std::string, std::vector<std::vector<std::vector<std::vector<bool>>>>>>>;
  const char* text = R"([[{"k":[[[[true,1]]]]}]])";
  try {
    decode<Deep>(text);
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& e) {
    EXPECT_EQ(describe(e.codingPath()), "Index 0.Index 0.k.Index 0.Index 0.Index 0.Index 1");
    EXPECT_EQ(e.debugDescription(), "Expected to decode Bool but found a number instead.");
  }
}

}  // namespace
}  // namespace vesk::platform::json
