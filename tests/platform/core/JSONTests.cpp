#include "platform/core/JSON.hpp"

#include <gtest/gtest.h>

namespace vesk::platform::json {
namespace {

struct Sample {
  std::int32_t count = 0;
  std::optional<std::string> name;
  std::vector<bool> flags;
};

}  // namespace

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

TEST(JSONDecoding, UnsignedRefusesNegative) {
  EXPECT_THROW(decode<std::uint32_t>("-1"), DecodingError);
  EXPECT_EQ(decode<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(decode<std::uint64_t>("18446744073709551615"), UINT64_MAX);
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

TEST(JSONDates, DefaultIsSecondsSinceReferenceDate) {
  EXPECT_EQ(encode(Date(12.5)), "12.5");
  EXPECT_EQ(decode<Date>("100"), Date(100));
  EXPECT_THROW(decode<Date>(R"("2001-01-01T00:00:00Z")"), DecodingError);
}

}  // namespace
}  // namespace vesk::platform::json
