#include "platform/core/JSON.hpp"

#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vesk::platform::json {
namespace {

struct Sample {
  std::int32_t count = 0;
  std::optional<std::string> name;
  std::vector<bool> flags;
};

// A stored document that keeps what it can read.
struct Note {
  std::string text;
  std::optional<double> weight;
};

}  // namespace

template <>
struct Coding<Note> {
  static constexpr bool readsLeniently = true;
  static Note decode(const Decoder& d) {
    const auto c = d.keyed();
    Note note{c.decode<std::string>("text"), std::nullopt};
    try {
      note.weight = c.decodeIfPresent<double>("weight");
    } catch (const DecodingError&) {
    }
    return note;
  }
};

template <>
struct Coding<Sample> {
  static Sample decode(const Decoder& d) {
    const auto c = d.keyed();
    return {c.decode<std::int32_t>("count"), c.decodeIfPresent<std::string>("name"),
            c.decode<std::vector<bool>>("flags")};
  }
  static Value encode(const Sample& s, const Encoder& e) {
    KeyedEncoder c(e);
    c.encode("count", s.count);
    c.encodeIfPresent("name", s.name);
    c.encode("flags", s.flags);
    return c.take();
  }
};

namespace {

DecodingError decodeError(std::string_view text) {
  try {
    decode<Sample>(text);
  } catch (const DecodingError& e) {
    return e;
  }
  ADD_FAILURE() << "decoded: " << text;
  return DecodingError(DecodingErrorKind::dataCorrupted, {}, "");
}

TEST(JSONDecoding, ReadsMembersAndTreatsNullOptionalAsAbsent) {
  const Sample s = decode<Sample>(R"({"count":34.0,"name":null,"flags":[true,false],"extra":1})");
  EXPECT_EQ(s.count, 34);
  EXPECT_FALSE(s.name.has_value());
  EXPECT_EQ(s.flags, (std::vector<bool>{true, false}));
}

TEST(JSONDecoding, FailuresCarryKindPathAndText) {
  struct Case {
    const char* json;
    DecodingErrorKind kind;
    const char* path;
    const char* description;
  };
  const Case cases[] = {
      {R"({"flags":[]})", DecodingErrorKind::keyNotFound, "",
       R"(No value associated with key CodingKeys(stringValue: "count", intValue: nil) ("count").)"},
      {R"({"count":null,"flags":[]})", DecodingErrorKind::valueNotFound, "count",
       "Expected Int32 value but found null instead."},
      {R"({"count":"3","flags":[]})", DecodingErrorKind::typeMismatch, "count",
       "Expected to decode Int32 but found a string instead."},
      {R"({"count":1.5,"flags":[]})", DecodingErrorKind::dataCorrupted, "count",
       "Parsed JSON number <1.5> does not fit in Int32."},
      {R"({"count":4294967296,"flags":[]})", DecodingErrorKind::dataCorrupted, "count",
       "Parsed JSON number <4294967296> does not fit in Int32."},
      {R"({"count":1,"flags":[true,1]})", DecodingErrorKind::typeMismatch, "flags.Index 1",
       "Expected to decode Bool but found a number instead."},
      {R"([1])", DecodingErrorKind::typeMismatch, "", "Expected to decode Dictionary<String, Any> but found an array instead."},
      {R"({"count":)", DecodingErrorKind::dataCorrupted, "", "The given data was not valid JSON."},
  };
  for (const Case& c : cases) {
    const DecodingError e = decodeError(c.json);
    EXPECT_EQ(e.kind(), c.kind) << c.json;
    EXPECT_EQ(describe(e.codingPath()), c.path) << c.json;
    EXPECT_EQ(e.debugDescription(), c.description) << c.json;
  }
}

TEST(JSONDecoding, AnOptionalMemberOfTheWrongTypeIsNoAbsence) {
  const DecodingError e = decodeError(R"({"count":1,"name":7,"flags":[]})");
  EXPECT_EQ(e.kind(), DecodingErrorKind::typeMismatch);
  EXPECT_EQ(describe(e.codingPath()), "name");
}

TEST(JSONDecoding, UnsignedRefusesNegative) {
  EXPECT_THROW(decode<std::uint32_t>("-1"), DecodingError);
  EXPECT_EQ(decode<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(decode<std::uint64_t>("18446744073709551615"), UINT64_MAX);
}

TEST(JSONDecoding, NestingBeyondThePlatformsDepthIsNotJSON) {
  const auto nested = [](int depth, const char* inside) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
    text += inside;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
    return text;
  };
  EXPECT_NO_THROW(parse(nested(512, "1")));
  EXPECT_NO_THROW(parse(nested(512, R"("[[[{{{\"[")")));
  EXPECT_NO_THROW(parseLenient(nested(512, "1")));
  for (const std::string& text : {nested(513, "1"), nested(200000, "1"), std::string(300000, '[')}) {
    try {
      parse(text);
      ADD_FAILURE() << "parsed " << text.size() << " bytes";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.debugDescription(), "The given data was not valid JSON.");
    }
    EXPECT_THROW(parseLenient(text), DecodingError);
  }
}

TEST(JSONEncoding, CompactInOrderWithoutAbsentMembersAndEscapedSlash) {
  EXPECT_EQ(encode(Sample{3, std::nullopt, {true}}), R"({"count":3,"flags":[true]})");
  EXPECT_EQ(encode(Sample{3, std::string("a/b"), {}}), R"({"count":3,"name":"a\/b","flags":[]})");
  EncodingOptions sorted;
  sorted.sortedKeys = true;
  EXPECT_EQ(encode(Sample{3, std::string("a"), {}}, sorted), R"({"count":3,"flags":[],"name":"a"})");
}

TEST(JSONEncoding, RefusesNonFiniteNumbersAndInvalidText) {
  EXPECT_THROW(encode(std::vector<double>{1.0, std::nan("")}), EncodingError);
  EXPECT_THROW(encode(std::string("\xff")), EncodingError);
}

// The parsed value with every out-of-range marker written as "OUT", so a
// case can name the whole expected document.
Value showingMarkers(const Value& value) {
  if (isOutOfRangeNumber(value)) return "OUT";
  if (!value.is_structured()) return value;
  Value out = value;
  for (auto& element : out) element = showingMarkers(element);
  return out;
}

TEST(JSONLenientParsing, RepairsTextAndMarksOutOfRangeNumbersInPlace) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"{\"city\":\"Caf\xE9\",\"n\":1}", "{\"city\":\"Caf\xEF\xBF\xBD\",\"n\":1}"},
      {"{\"Caf\xE9\":true}", "{\"Caf\xEF\xBF\xBD\":true}"},
      {R"({"big":1e400,"n":1})", R"({"big":"OUT","n":1})"},
      {R"([1e400,-1E+400,1e-400,2,"1e400",1.5e300])", R"(["OUT","OUT",0.0,2,"1e400",1.5e300])"},
      {"[" + std::string(400, '9') + ",3]", R"(["OUT",3])"},
      // A quote escaped inside a text does not end it.
      {R"(["a\"1e400",1e400,"\\",1e999])", R"(["a\"1e400","OUT","\\","OUT"])"},
      // Markers stay where they are when the objects around them close.
      {R"({"o":{"x":[1e400],"y":{}},"z":{"w":-1e400},"after":3})",
       R"({"o":{"x":["OUT"],"y":{}},"z":{"w":"OUT"},"after":3})"},
      {"1e400", R"("OUT")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showingMarkers(parseLenient(c.text)), Value::parse(c.expected)) << c.text;
  }
}

TEST(JSONLenientParsing, WhatIsNotJSONStillFailsAsAWhole) {
  const std::string cases[] = {
      R"({"a":1e400)",  R"({"a":1e400x})", R"({"a":01e400})", R"([1e400 1])", R"([1e400-1])",
      R"({"a":1}junk)", "{\"a\":1,\xFF\"b\":2}", "", R"({"a":"1e400)",
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(parseLenient(text), DecodingError) << text;
  }
}

TEST(JSONLenientParsing, StrictCallersStillRefuseBothDamages) {
  for (const char* text : {R"({"count":1e400,"flags":[]})", "{\"count\":1,\"name\":\"\xE9\",\"flags\":[]}"}) {
    EXPECT_THROW(parse(text), DecodingError) << text;
    EXPECT_THROW(decode<Sample>(text), DecodingError) << text;
  }
}

TEST(JSONLenientParsing, ATypeThatAsksForItIsReadLeniently) {
  const std::string text = "{\"text\":\"Caf\xE9\",\"weight\":1e400}";
  const Note note = decode<Note>(text);
  EXPECT_EQ(note.text, "Caf\xEF\xBF\xBD");
  EXPECT_FALSE(note.weight.has_value());
  EXPECT_EQ(decode<Note>(R"({"text":"a","weight":2})").weight, 2.0);
  EXPECT_THROW(decode<Note>(R"({"text":"a","weight":2)"), DecodingError);
  EXPECT_FALSE(LenientlyRead<Sample>);
}

TEST(JSONLenientParsing, EveryDecodingRefusesTheMarkerWithItsPath) {
  const Value value = parseLenient(R"({"count":1,"name":1e400,"flags":[true,-1e400]})");
  const auto expectRefused = [&](const std::function<void()>& decodeIt, const char* path, const char* token) {
    try {
      decodeIt();
      ADD_FAILURE() << path << " decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingErrorKind::dataCorrupted) << path;
      EXPECT_EQ(describe(e.codingPath()), path);
      EXPECT_EQ(e.debugDescription(), fmt::format("Parsed JSON number <{}> is out of range.", token));
    }
  };
  // An optional member holding the marker is not absent.
  expectRefused([&] { decodeValue<Sample>(value); }, "name", "1e400");
  const Value flags = value["flags"];
  expectRefused([&] { decodeValue<std::vector<bool>>(flags); }, "Index 1", "-1e400");
  const Value marker = value["name"];
  expectRefused([&] { decodeValue<double>(marker); }, "", "1e400");
  expectRefused([&] { decodeValue<std::int64_t>(marker); }, "", "1e400");
  expectRefused([&] { decodeValue<std::string>(marker); }, "", "1e400");
  expectRefused([&] { decodeValue<std::optional<bool>>(marker); }, "", "1e400");
  expectRefused([&] { decodeValue<std::map<std::string, int>>(marker); }, "", "1e400");
}

TEST(JSONDates, DefaultIsSecondsSinceReferenceDate) {
  EXPECT_EQ(encode(Date(12.5)), "12.5");
  EXPECT_EQ(decode<Date>("100"), Date(100));
  EXPECT_THROW(decode<Date>(R"("2001-01-01T00:00:00Z")"), DecodingError);
}

}  // namespace
}  // namespace vesk::platform::json
