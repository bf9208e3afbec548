#include "platform/store/PropertyList.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/HandMadePropertyList.hpp"

namespace vesk::platform {
namespace {

using testing::arrayObject;
using testing::dateObject;
using testing::handMadeBinary;
using testing::nestedBinaryPropertyList;

std::string nestedXml(std::size_t depth) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
  for (std::size_t i = 0; i < depth; ++i) out += "<array>";
  for (std::size_t i = 0; i < depth; ++i) out += "</array>";
  return out + "</plist>";
}

PropertyListValue nestedValue(std::size_t depth) {
  PropertyListValue value = PropertyListValue::Array{};
  for (std::size_t i = 1; i < depth; ++i) value = PropertyListValue::Array{value};
  return value;
}

PropertyListValue everyType() {
  return PropertyListValue(PropertyListValue::Dictionary{
      {"text", "Привет, <мир> & \"всё\""},
      {"negative", std::int64_t{-42}},
      {"smallest", std::int64_t{INT64_MIN}},
      {"largest", std::int64_t{INT64_MAX}},
      {"real", 2.5},
      {"yes", true},
      {"no", false},
      {"bytes", PropertyListValue::Data{0, 1, 0xfe, 0xff}},
      {"date", Date(736257600.25)},
      {"before2001", Date(-99.75)},
      {"list", PropertyListValue::Array{"a", 1, PropertyListValue::Array{}, PropertyListValue::Dictionary{}}},
  });
}

// A pointer that is not text must not quietly become a bool.
static_assert(std::is_convertible_v<const char*, PropertyListValue>);
static_assert(std::is_convertible_v<char*, PropertyListValue>);
static_assert(!std::is_constructible_v<PropertyListValue, const int*>);
static_assert(!std::is_constructible_v<PropertyListValue, std::string*>);
static_assert(!std::is_constructible_v<PropertyListValue, const unsigned char*>);
static_assert(!std::is_constructible_v<PropertyListValue, std::nullptr_t>);

TEST(PropertyListTests, TextFromACStringStaysText) {
  char buffer[] = "mutable";
  const PropertyListValue fromBuffer = static_cast<char*>(buffer);
  const PropertyListValue fromLiteral = "literal";
  ASSERT_NE(fromBuffer.asString(), nullptr);
  EXPECT_EQ(*fromBuffer.asString(), "mutable");
  ASSERT_NE(fromLiteral.asString(), nullptr);
  EXPECT_EQ(*fromLiteral.asString(), "literal");
}

TEST(PropertyListTests, ADictionaryReadsOnlyFromAListHoldingOne) {
  EXPECT_EQ(parsePropertyListDictionary(binaryPropertyList(everyType())), *everyType().asDictionary());
  EXPECT_EQ(parsePropertyListDictionary(binaryPropertyList(PropertyListValue::Dictionary{})),
            PropertyListValue::Dictionary{});
  for (const std::string& bytes : {binaryPropertyList(PropertyListValue::Array{"a"}), xmlPropertyList("text"),
                                   std::string("not a property list")}) {
    EXPECT_EQ(parsePropertyListDictionary(bytes), std::nullopt) << bytes;
  }
}

TEST(PropertyListTests, BinaryFormKeepsEveryTypeExactly) {
  EXPECT_EQ(parsePropertyList(binaryPropertyList(everyType())), everyType());
}

TEST(PropertyListTests, XmlFormKeepsEveryTypeButDateFractions) {
  const auto back = parsePropertyList(xmlPropertyList(everyType()));
  ASSERT_TRUE(back);
  const auto& dictionary = *back->asDictionary();
  EXPECT_EQ(dictionary.at("text"), everyType().asDictionary()->at("text"));
  EXPECT_EQ(dictionary.at("negative"), PropertyListValue(std::int64_t{-42}));
  EXPECT_EQ(dictionary.at("smallest"), PropertyListValue(std::int64_t{INT64_MIN}));
  EXPECT_EQ(dictionary.at("bytes"), everyType().asDictionary()->at("bytes"));
  EXPECT_EQ(dictionary.at("list"), everyType().asDictionary()->at("list"));
  EXPECT_EQ(dictionary.at("date").asDate()->timeIntervalSinceReferenceDate(), 736257600.0);
}

TEST(PropertyListTests, ReadsHandWrittenXml) {
  const auto value = parsePropertyList(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>widget_status_unknown</key><string>Статус неизвестен</string>
  <key>n</key><integer>-7</integer>
</dict></plist>)");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value->asDictionary()->at("widget_status_unknown").asString(), "Статус неизвестен");
  EXPECT_EQ(*value->asDictionary()->at("n").asInteger(), -7);
}

TEST(PropertyListTests, RefusesWhatIsNotAPropertyList) {
  for (const std::string& bytes : {std::string(), std::string("garbage"), std::string("bplist00"),
                                  std::string("<plist version=\"1.0\"><dict><key>a</key></plist>")}) {
    EXPECT_FALSE(parsePropertyList(bytes)) << bytes;
  }
}

TEST(PropertyListTests, RefusesTextsHoldingNulInsteadOfAborting) {
  // The platform library aborts on such a key; damaged files must read as
  // unreadable instead.
  std::string binary = binaryPropertyList(PropertyListValue::Dictionary{{"akey", "value"}});
  const std::size_t key = binary.find("akey");
  ASSERT_NE(key, std::string::npos);
  binary[key + 1] = '\0';
  EXPECT_FALSE(parsePropertyList(binary));

  std::string utf16 = binaryPropertyList(PropertyListValue::Dictionary{{"\xD0\xBA\xD0\xBB", "value"}});
  const std::size_t wide = utf16.find("\x04\x3A\x04\x3B");
  ASSERT_NE(wide, std::string::npos);
  utf16[wide] = '\0';
  utf16[wide + 1] = '\0';
  EXPECT_FALSE(parsePropertyList(utf16));
  utf16[wide] = '\x04';
  utf16[wide + 1] = '\x3A';
  EXPECT_TRUE(parsePropertyList(utf16));

  EXPECT_FALSE(parsePropertyList(std::string("<plist version=\"1.0\"><dict><key>a\0b</key><string>x</string></dict></plist>", 74)));
  EXPECT_FALSE(parsePropertyList(std::string("<plist version=\"1.0\"><string>a\0b</string></plist>", 49)));
}

TEST(PropertyListTests, RefusesDeepNestingBeforeTheLibraryRecursesIntoIt) {
  // libplist recurses once per level of the binary form (and frees a deep XML
  // tree the same way): 100000 levels overflow the stack of any process that
  // opens such a suite.
  EXPECT_FALSE(parsePropertyList(nestedBinaryPropertyList(100000)));
  EXPECT_FALSE(parsePropertyList(nestedXml(100000)));

  // A root and 512 levels below it are read; one more is not.
  EXPECT_EQ(parsePropertyList(nestedBinaryPropertyList(513)), nestedValue(513));
  EXPECT_EQ(parsePropertyList(nestedXml(513)), nestedValue(513));
  EXPECT_FALSE(parsePropertyList(nestedBinaryPropertyList(514)));
  EXPECT_FALSE(parsePropertyList(nestedXml(514)));
  EXPECT_EQ(parsePropertyList(binaryPropertyList(nestedValue(513))), nestedValue(513));
  EXPECT_THROW(binaryPropertyList(nestedValue(514)), std::invalid_argument) << "what is written must read back";
}

TEST(PropertyListTests, RefusesBinaryReferencesThatLoopOrMultiply) {
  // An array holding itself, and a loop two objects long.
  EXPECT_FALSE(parsePropertyList(handMadeBinary({arrayObject({0})})));
  EXPECT_FALSE(parsePropertyList(handMadeBinary({arrayObject({1}), arrayObject({0})})));
  // Forty arrays each holding the next twice: 2^40 values once every
  // reference is copied, as libplist does.
  std::vector<std::string> doubling;
  for (std::uint64_t i = 0; i < 40; ++i) doubling.push_back(arrayObject({i + 1, i + 1}));
  doubling.push_back(arrayObject({}));
  EXPECT_FALSE(parsePropertyList(handMadeBinary(doubling)));
  // Sharing that stays small is fine.
  EXPECT_EQ(parsePropertyList(handMadeBinary({arrayObject({1, 1, 1}), arrayObject({})})),
            PropertyListValue(PropertyListValue::Array{PropertyListValue::Array{}, PropertyListValue::Array{},
                                                       PropertyListValue::Array{}}));
  // A reference past the object table.
  EXPECT_FALSE(parsePropertyList(handMadeBinary({arrayObject({7})})));
}

TEST(PropertyListTests, RefusesInputsPastTheSizeLimit) {
  const std::string padding(std::size_t{16} << 20, ' ');
  EXPECT_TRUE(parsePropertyList("<plist><true/></plist>" + padding.substr(0, 1000)));
  EXPECT_FALSE(parsePropertyList("<plist><true/></plist>" + padding));
}

TEST(PropertyListTests, DatesAreReadExactlyOrNotAtAll) {
  struct Case {
    double stored;
    bool readable;
  } cases[] = {
      {736257600.25, true},
      {-0.5, true},  // within the last second before 2001
      {-99.75, true},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
      {-std::numeric_limits<double>::infinity(), false},
      {1e12, false},   // past 2069: 32-bit seconds cannot hold it
      {-1e12, false},  // before 1933
  };
  for (const Case& c : cases) {
    const auto value = parsePropertyList(handMadeBinary({dateObject(c.stored)}));
    if (c.readable) {
      ASSERT_TRUE(value) << c.stored;
      EXPECT_EQ(value->asDate()->timeIntervalSinceReferenceDate(), c.stored);
      EXPECT_EQ(parsePropertyList(binaryPropertyList(*value)), value) << c.stored;
    } else {
      EXPECT_FALSE(value) << c.stored;
      EXPECT_THROW(binaryPropertyList(Date(c.stored)), std::invalid_argument) << c.stored;
    }
  }
  EXPECT_FALSE(parsePropertyList("<plist><date>9999-01-01T00:00:00Z</date></plist>"));
  EXPECT_TRUE(parsePropertyList("<plist><date>2030-01-01T00:00:00Z</date></plist>"));
}

TEST(PropertyListTests, WritingRefusesTextsAndKeysHoldingNulRatherThanCuttingThem) {
  const std::string withNul("a\0b", 3);
  const PropertyListValue refused[] = {
      PropertyListValue(withNul),
      PropertyListValue(PropertyListValue::Dictionary{{withNul, "value"}}),
      PropertyListValue(PropertyListValue::Array{"fine", PropertyListValue::Dictionary{{"k", withNul}}}),
  };
  for (const auto& value : refused) {
    EXPECT_THROW(binaryPropertyList(value), std::invalid_argument);
    EXPECT_THROW(xmlPropertyList(value), std::invalid_argument);
  }
  EXPECT_EQ(parsePropertyList(binaryPropertyList(PropertyListValue::Data{'a', 0, 'b'})),
            PropertyListValue(PropertyListValue::Data{'a', 0, 'b'}))
      << "bytes may hold a NUL";
}

}  // namespace
}  // namespace vesk::platform
