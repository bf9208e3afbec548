#include <gtest/gtest.h>

#include <limits>

#include "VeskKit/account/document/ClientVersionView.hpp"
#include "VeskKit/account/document/ComponentVersionView.hpp"
#include "VeskKit/account/document/VersionTriple.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/VeskKit/account/document/AccountDocuments.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

ClientVersionView clientVersion(std::uint64_t latest, std::uint64_t minimum) {
  return decodeWire<ClientVersionView>({{"latest_version", latest}, {"min_supported_version", minimum}});
}

// The number as written on the wire (not re-encoded), at `key` of the view.
template <class View>
std::optional<std::uint64_t> readNumber(const std::string& key, const std::string& number) {
  const std::string rest = key == "latest_version" ? R"("min_supported_version":1)" : R"("latest_version":1)";
  const std::string body = "{\"" + key + "\":" + number + "," + rest + R"(,"self_update_channels":[]})";
  try {
    const View view = VeskJSON::decoder().decode<View>(body);
    return key == "latest_version" ? view.latestVersion() : view.minSupportedVersion();
  } catch (const platform::json::DecodingError& e) {
    EXPECT_EQ(platform::json::describe(e.codingPath()), key) << body;
    return std::nullopt;
  }
}

TEST(ClientVersionsTests, VersionNumbersAreUnsigned64BitIntegers) {
  const std::vector<std::pair<const char*, std::optional<std::uint64_t>>> cases = {
      {"0", 0},
      {"42", 42},
      {"42.0", 42},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"4.5", std::nullopt},
      {"\"5\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& [number, expected] : cases) {
    for (const std::string key : {"latest_version", "min_supported_version"}) {
      EXPECT_EQ(readNumber<ClientVersionView>(key, number), expected) << key << " " << number;
      EXPECT_EQ(readNumber<ComponentVersionView>(key, number), expected) << key << " " << number;
    }
  }
}

TEST(ClientVersionsTests, ClientVersionViewMembersAndWriting) {
  testing::expectRequired<ClientVersionView>(testing::clientVersionDocument(),
                                             {{{"latest_version"}, "42"}, {{"min_supported_version"}, true}});
  EXPECT_EQ(VeskJSON::encoder().encode(clientVersion(0, 0)), R"({"latest_version":0,"min_supported_version":0})");
}

TEST(ClientVersionsTests, ClientVersionNumberComparisons) {
  // No minimum never requires an upgrade.
  EXPECT_FALSE(clientVersion(7, 0).requiresUpgrade(0));
  EXPECT_TRUE(clientVersion(7, 5).requiresUpgrade(4));
  EXPECT_FALSE(clientVersion(7, 5).requiresUpgrade(5));
  EXPECT_FALSE(clientVersion(7, 5).requiresUpgrade(6));
  EXPECT_TRUE(clientVersion(7, 5).updateAvailable(6));
  EXPECT_FALSE(clientVersion(7, 5).updateAvailable(7));
  EXPECT_FALSE(clientVersion(7, 5).updateAvailable(8));
  EXPECT_TRUE(clientVersion(std::numeric_limits<std::uint64_t>::max(), 0).updateAvailable(1));
}

TEST(ClientVersionsTests, ComponentVersionViewMembersAndWriting) {
  const ComponentVersionView full = decodeWire<ComponentVersionView>(testing::componentVersionDocument());
  EXPECT_EQ(full, ComponentVersionView(42, "1.10.0", 30, "1.9.0", {"testflight"}));
  testing::expectRequired<ComponentVersionView>(testing::componentVersionDocument(),
                                                {{{"latest_version"}, "42"},
                                                 {{"min_supported_version"}, Document::array()},
                                                 {{"self_update_channels"}, "testflight"}});
  // The names read as empty text when missing or null; any other type fails.
  for (const char* key : {"latest_version_name", "min_supported_version_name"}) {
    for (const std::optional<Document>& value : {std::optional<Document>(), std::optional<Document>(Document(nullptr))}) {
      const ComponentVersionView read = decodeWire<ComponentVersionView>(edited(testing::componentVersionDocument(), {key}, value));
      EXPECT_EQ(std::string(key) == "latest_version_name" ? read.latestVersionName() : read.minSupportedVersionName(), "");
    }
    const auto failure = decodingFailure<ComponentVersionView>(edited(testing::componentVersionDocument(), {key}, 110));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), DecodingErrorKind::typeMismatch);
  }
  // All five keys are written, the names even when empty.
  EXPECT_EQ(VeskJSON::encoder().encode(ComponentVersionView(1, "", 0, "", {})),
            R"({"latest_version":1,"latest_version_name":"","min_supported_version":0,)"
            R"("min_supported_version_name":"","self_update_channels":[]})");
  EXPECT_EQ(VeskJSON::encoder().encode(full),
            R"({"latest_version":42,"latest_version_name":"1.10.0","min_supported_version":30,)"
            R"("min_supported_version_name":"1.9.0","self_update_channels":["testflight"]})");
}

TEST(ClientVersionsTests, ParseVersionTriple) {
  using T = VersionTriple;
  const std::vector<std::pair<std::string, std::optional<VersionTriple>>> cases = {
      {"1.2.3", T{1, 2, 3}},
      {"01.002.0003", T{1, 2, 3}},
      {"+1.2.3", T{1, 2, 3}},
      {"-0.0.0", T{0, 0, 0}},
      {"0.0.0", T{0, 0, 0}},
      {"9223372036854775807.0.1", T{std::numeric_limits<std::int64_t>::max(), 0, 1}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..3", std::nullopt},
      {".1.2", std::nullopt},
      {"1.2.", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"v1.2.3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"1.2.-1", std::nullopt},
      {"1.2.+", std::nullopt},
      {"1.2.-", std::nullopt},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
      {"9223372036854775808.0.0", std::nullopt},
      {"1.-9223372036854775808.0", std::nullopt},
      {"1.2.+-1", std::nullopt},
      {"1.2.--1", std::nullopt},
      {"1.2.++1", std::nullopt},
      {"1.2.1_0", std::nullopt},
      {"1.2.3\n", std::nullopt},
      // Full-width and Arabic-Indic digits are no ASCII digits.
      {"1.2.\xEF\xBC\x91", std::nullopt},
      {"1.2.\xD9\xA3", std::nullopt},
      {std::string("1.2\0.3", 6), std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseVersionTriple(text), expected) << '"' << text << '"';
  }
}

TEST(ClientVersionsTests, TriplesOrderNumericallyPieceByPiece) {
  EXPECT_LT((VersionTriple{1, 9, 9}), (VersionTriple{1, 10, 0}));
  EXPECT_LT((VersionTriple{1, 10, 0}), (VersionTriple{2, 0, 0}));
  EXPECT_LT((VersionTriple{2, 0, 0}), (VersionTriple{2, 0, 1}));
  EXPECT_EQ((VersionTriple{2, 0, 0}), (VersionTriple{2, 0, 0}));
}

TEST(ClientVersionsTests, ComponentNameComparisons) {
  struct Case {
    const char* latest;
    const char* minimum;
    const char* own;
    bool requiresUpgrade;
    bool updateAvailable;
  };
  const std::vector<Case> cases = {
      {"1.10.0", "1.10.0", "1.9.9", true, true},
      {"1.10.0", "1.10.0", "1.10.0", false, false},
      {"2.0.0", "", "2.0.0", false, false},
      {"2.0.1", "", "2.0.0", false, true},
      {"1.9.9", "", "2.0.0", false, false},
      {"2.0.0", "1.0.0", "1.0.0", false, true},
      // A name that does not parse never asks for anything.
      {"2.0.0", "3.0.0", "1.0", false, false},
      {"2.0.0", "3.0.0", "", false, false},
      {"2.0", "3.0", "1.0.0", false, false},
  };
  for (const Case& c : cases) {
    const ComponentVersionView view(0, c.latest, 0, c.minimum, {});
    EXPECT_EQ(view.requiresUpgrade(c.own), c.requiresUpgrade) << c.latest << " " << c.minimum << " " << c.own;
    EXPECT_EQ(view.updateAvailable(c.own), c.updateAvailable) << c.latest << " " << c.minimum << " " << c.own;
  }
}

}  // namespace
}  // namespace vesk
