/*
 * Checks how legal and account page addresses are put together from one origin, a two-letter page
 * language taken from a language tag, and a path, and that each document's raw value, slug and
 * hash agree.
 */
#include "VeskKit/foundations/VeskLegalLinks.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

const std::string origin(VeskLegalLinks::baseURL);

TEST(VeskLegalLinksTests, OriginIsHttpsWithoutTrailingSlash) {
  const auto url = platform::URL::parse(origin);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_FALSE(url->host().empty());
  // Paths are appended with their own leading slash, so a slash here would be doubled.
  EXPECT_NE(origin.back(), '/');
}

TEST(VeskLegalLinksTests, RussianTagsGiveRussianEverythingElseEnglish) {
  // The first two letters decide, whatever their case: "ru_UA" and even "rup" are Russian, while
  // "r" is too short and "xru" has the letters in the wrong place.
  for (const char* tag : {"ru", "RU", "ru-RU", "ru_UA", "rup", "Ru"}) EXPECT_EQ(VeskLegalLinks::webLocale(tag), "ru") << tag;
  for (const char* tag : {"en-US", "uk", "be", "", "r", "xru"}) EXPECT_EQ(VeskLegalLinks::webLocale(tag), "en") << tag;
}

TEST(VeskLegalLinksTests, BuildsDocumentAndDevicePageAddresses) {
  EXPECT_EQ(VeskLegalLinks::url(VeskLegalDocument::terms, "en")->absoluteString(), origin + "/en/legal/terms");
  EXPECT_EQ(VeskLegalLinks::url(VeskLegalDocument::privacy, "ru")->absoluteString(), origin + "/ru/legal/privacy");
  EXPECT_EQ(VeskLegalLinks::url(VeskLegalDocument::licenses, "ru-RU")->absoluteString(),
            origin + "/ru/legal/licenses");
  EXPECT_EQ(VeskLegalLinks::webAccountDevicesURL("ru-RU")->absoluteString(), origin + "/ru/account/devices");
  // A language without pages of its own, here "de", lands on the English page.
  EXPECT_EQ(VeskLegalLinks::webAccountDevicesURL("de")->absoluteString(), origin + "/en/account/devices");
}

TEST(VeskLegalDocumentTests, RawValuesAreExact) {
  EXPECT_EQ(allVeskLegalDocuments,
            (std::array{VeskLegalDocument::terms, VeskLegalDocument::privacy, VeskLegalDocument::licenses}));
  for (const auto document : allVeskLegalDocuments) {
    EXPECT_EQ(veskLegalDocumentFromRawValue(rawValue(document)), document);
    EXPECT_EQ(slug(document), rawValue(document));
    // A document hashes as its raw text does, so changing the raw value changes the hash too.
    EXPECT_EQ(std::hash<VeskLegalDocument>{}(document), std::hash<std::string_view>{}(rawValue(document)));
  }
  EXPECT_EQ(rawValue(VeskLegalDocument::licenses), "licenses");
  for (const char* text : {"Terms", "terms ", "", "license"}) EXPECT_EQ(veskLegalDocumentFromRawValue(text), std::nullopt);
}

}  // namespace
}  // namespace vesk
