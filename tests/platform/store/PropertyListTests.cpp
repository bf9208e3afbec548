#include "platform/store/PropertyList.hpp"

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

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

}  // namespace
}  // namespace vesk::platform
