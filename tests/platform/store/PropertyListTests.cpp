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

}  // namespace
}  // namespace vesk::platform
