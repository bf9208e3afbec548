#include "VeskKit/account/document/MeResponse.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/VeskKit/account/document/AccountDocuments.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using platform::json::describe;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

MeResponse me(const Document& document) { return decodeWire<MeResponse>(document); }

TEST(MeResponseTests, TheMinimalDocumentReadsWithEveryOptionalAbsent) {
  const MeResponse document = me(testing::minimalDocument());
  EXPECT_EQ(document.user().id(), "u-1");
  EXPECT_FALSE(document.email());
  EXPECT_FALSE(document.subscription());
  EXPECT_TRUE(document.devices().empty());
  EXPECT_FALSE(document.settings());
  EXPECT_FALSE(document.credits());
  EXPECT_EQ(document.clientVersion().latestVersion(), 42u);
  EXPECT_FALSE(document.clientVersions());
  EXPECT_FALSE(document.ladder());
  EXPECT_TRUE(document.features().empty());
  EXPECT_FALSE(document.dnsAdBlockEnabled());
  EXPECT_TRUE(document.marketingNotifications());
}

TEST(MeResponseTests, TheFullDocumentReadsEveryMemberAndIgnoresUnknownOnes) {
  const MeResponse document = me(testing::fullDocument());
  EXPECT_EQ(document.user().label(), "Anna");
  EXPECT_EQ(document.email(), "anna@example.com");
  ASSERT_TRUE(document.subscription());
  EXPECT_EQ(document.subscription()->plan(), "pro");
  ASSERT_EQ(document.devices().size(), 2u);
  EXPECT_EQ(document.devices()[0].id(), "d-1");
  EXPECT_EQ(document.devices()[1].id(), "d-2");
  ASSERT_TRUE(document.credits());
  EXPECT_EQ(document.credits()->pendingDays(), 3);
  ASSERT_TRUE(document.clientVersions());
  EXPECT_EQ(document.clientVersions()->size(), 2u);
  EXPECT_EQ(document.ladder(), (std::vector<std::string>{"xray-reality", "wireguard"}));
  ASSERT_EQ(document.features().size(), 2u);
  EXPECT_EQ(document.features().at("split_tunnel").off().at(0).belowBuild(), 120);
  EXPECT_TRUE(document.features().at("gifts").off().empty());
  // The settings' shortcuts follow the settings when there are any.
  EXPECT_TRUE(document.dnsAdBlockEnabled());
  EXPECT_FALSE(document.marketingNotifications());
}

TEST(MeResponseTests, EveryStrictMemberMissingNullOrWrongTypedFailsTheDocumentAtItsPath) {
  testing::expectRequired<MeResponse>(testing::fullDocument(), {
                                                                   {{"user"}, "u-1"},
                                                                   {{"user", "id"}, 1},
                                                                   {{"user", "status"}, true},
                                                                   {{"devices"}, Document::object()},
                                                                   {{"client_version"}, 42},
                                                                   {{"client_version", "latest_version"}, "42"},
                                                                   {{"client_version", "min_supported_version"}, false},
                                                                   {{"subscription", "id"}, 5},
                                                                   {{"settings", "dns_ad_block_enabled"}, 1},
                                                                   {{"credits", "pending_days"}, "5"},
                                                                   {{"client_versions", "vesk-apple", "self_update_channels"}, "stable"},
                                                               });
}

TEST(MeResponseTests, OptionalMembersMissingOrNullReadAsNoneAndWrongTypedFail) {
  for (const char* key : {"email", "subscription", "settings", "credits", "client_versions"}) {
    for (const bool asNull : {false, true}) {
      const MeResponse document =
          me(edited(testing::fullDocument(), {key}, asNull ? std::optional<Document>(Document(nullptr)) : std::nullopt));
      EXPECT_EQ(document, me(edited(testing::fullDocument(), {key}, std::nullopt))) << key;
    }
    const auto failure = decodingFailure<MeResponse>(edited(testing::fullDocument(), {key}, 5));
    ASSERT_TRUE(failure) << key;
    EXPECT_EQ(failure->kind(), DecodingErrorKind::typeMismatch) << key;
    EXPECT_EQ(describe(failure->codingPath()), key);
  }
  EXPECT_FALSE(me(edited(testing::fullDocument(), {"subscription"}, Document(nullptr))).subscription());
  EXPECT_FALSE(me(edited(testing::fullDocument(), {"email"}, Document(nullptr))).email());
}

TEST(MeResponseTests, NestedFailuresNameTheFailingMember) {
  struct Case {
    const char* name;
    Document document;
    DecodingErrorKind kind;
    const char* path;
  };
  Document secondDeviceBroken = testing::fullDocument();
  secondDeviceBroken["devices"][1]["created_at"] = "yesterday";
  Document negativeLatest = testing::fullDocument();
  negativeLatest["client_versions"]["vesk-apple"]["latest_version"] = -1;
  const std::vector<Case> cases = {
      {"empty subscription", edited(testing::fullDocument(), {"subscription"}, Document::object()),
       DecodingErrorKind::keyNotFound, "subscription"},
      {"second device", secondDeviceBroken, DecodingErrorKind::dataCorrupted, "devices.Index 1.created_at"},
      {"negative version", negativeLatest, DecodingErrorKind::dataCorrupted, "client_versions.vesk-apple.latest_version"},
      {"device list holding text", edited(testing::fullDocument(), {"devices"}, Document::array({"d-1"})),
       DecodingErrorKind::typeMismatch, "devices.Index 0"},
      {"client versions as a list", edited(testing::fullDocument(), {"client_versions"}, Document::array()),
       DecodingErrorKind::typeMismatch, "client_versions"},
  };
  for (const Case& c : cases) {
    const auto failure = decodingFailure<MeResponse>(c.document);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind(), c.kind) << c.name;
    EXPECT_EQ(describe(failure->codingPath()), c.path) << c.name;
  }
}

TEST(MeResponseTests, TheFirstFailingMemberInReadingOrderWins) {
  // "user" is read before "devices", "devices" before "client_version".
  Document document = testing::fullDocument();
  document.erase("client_version");
  document["devices"] = 3;
  document["user"]["status"] = nullptr;
  auto failure = decodingFailure<MeResponse>(document);
  ASSERT_TRUE(failure);
  EXPECT_EQ(describe(failure->codingPath()), "user.status");
  document["user"]["status"] = "active";
  failure = decodingFailure<MeResponse>(document);
  ASSERT_TRUE(failure);
  EXPECT_EQ(describe(failure->codingPath()), "devices");
}

TEST(MeResponseTests, ABadFeaturesMemberEmptiesTheWholeMapAndKeepsTheRest) {
  const std::vector<std::pair<const char*, Document>> cases = {
      {"null", nullptr},
      {"a list", Document::array()},
      {"text", "on"},
      {"an entry whose off is a number", {{"a", {{"off", 5}}}}},
      {"a good entry beside one without off", {{"good", testing::featureDocument()}, {"bad", Document::object()}}},
      {"a rule whose bound is text", {{"a", {{"off", {{{"platform", "ios"}, {"below_build", "120"}}}}}}}},
      {"a rule without a platform", {{"a", {{"off", {{{"below_build", 120}}}}}}}},
      {"an entry that is null", {{"good", testing::featureDocument()}, {"a", nullptr}}},
  };
  const MeResponse intact = me(edited(testing::fullDocument(), {"features"}, std::nullopt));
  for (const auto& [name, features] : cases) {
    const MeResponse document = me(edited(testing::fullDocument(), {"features"}, features));
    EXPECT_TRUE(document.features().empty()) << name;
    EXPECT_EQ(document, intact) << name;
    EXPECT_TRUE(document.subscription()) << name;
  }
}

TEST(MeResponseTests, ALadderThatIsNoListOfTextReadsAsNoneAndAnEmptyListStays) {
  const std::vector<std::pair<const char*, std::optional<Document>>> none = {
      {"missing", std::nullopt}, {"null", Document(nullptr)}, {"text", Document("x")}, {"numbers", Document::array({1})},
      {"mixed", Document::array({"wireguard", 2})}, {"object", Document::object()},
  };
  for (const auto& [name, ladder] : none) {
    const MeResponse document = me(edited(testing::fullDocument(), {"ladder"}, ladder));
    EXPECT_FALSE(document.ladder()) << name;
    EXPECT_EQ(document.devices().size(), 2u) << name;
  }
  const MeResponse empty = me(edited(testing::fullDocument(), {"ladder"}, Document::array()));
  ASSERT_TRUE(empty.ladder());
  EXPECT_TRUE(empty.ladder()->empty());
}

TEST(MeResponseTests, TheAppleComponentRecord) {
  // Only the required members: both names read as empty text.
  Document document = testing::fullDocument();
  document["client_versions"]["vesk-apple"] =
      Document{{"latest_version", 7}, {"min_supported_version", 3}, {"self_update_channels", Document::array()}};
  const ComponentVersionView bare = me(document).appleComponentVersion();
  EXPECT_EQ(bare, ComponentVersionView(7, "", 3, "", {}));

  document["client_versions"]["vesk-apple"].erase("self_update_channels");
  const auto failure = decodingFailure<MeResponse>(document);
  ASSERT_TRUE(failure);
  EXPECT_EQ(describe(failure->codingPath()), "client_versions.vesk-apple");

  const ComponentVersionView found = me(testing::fullDocument()).appleComponentVersion();
  EXPECT_EQ(found.latestVersionName(), "1.10.0");

  // Absent, empty or without this client's key: the empty record, which never
  // asks for an upgrade nor offers an update.
  Document otherOnly = testing::fullDocument();
  otherOnly["client_versions"].erase("vesk-apple");
  for (const Document& d : {testing::minimalDocument(), edited(testing::fullDocument(), {"client_versions"}, Document::object()),
                            otherOnly}) {
    const ComponentVersionView empty = me(d).appleComponentVersion();
    EXPECT_EQ(empty, ComponentVersionView(0, "", 0, "", {}));
    EXPECT_FALSE(empty.requiresUpgrade("1.0.0"));
    EXPECT_FALSE(empty.updateAvailable("1.0.0"));
  }
}

TEST(MeResponseTests, EqualityIgnoresKeyOrderInMapsButNotListOrder) {
  const MeResponse original = me(testing::fullDocument());
  EXPECT_EQ(original, me(testing::fullDocument()));

  Document reordered = testing::fullDocument();
  reordered["features"] = Document{{"gifts", {{"off", Document::array()}}}, {"split_tunnel", testing::featureDocument()}};
  reordered["client_versions"] =
      Document{{"vesk-android", testing::componentVersionDocument()}, {"vesk-apple", testing::componentVersionDocument()}};
  EXPECT_EQ(me(reordered), original);

  Document devicesSwapped = testing::fullDocument();
  std::swap(devicesSwapped["devices"][0], devicesSwapped["devices"][1]);
  EXPECT_NE(me(devicesSwapped), original);

  Document ladderSwapped = testing::fullDocument();
  ladderSwapped["ladder"] = {"wireguard", "xray-reality"};
  EXPECT_NE(me(ladderSwapped), original);

  // None differs from empty.
  EXPECT_NE(me(edited(testing::fullDocument(), {"ladder"}, Document::array())),
            me(edited(testing::fullDocument(), {"ladder"}, std::nullopt)));
  EXPECT_NE(me(edited(testing::fullDocument(), {"client_versions"}, Document::object())),
            me(edited(testing::fullDocument(), {"client_versions"}, std::nullopt)));
  // A feature key in other letter case is another key.
  Document otherCase = testing::fullDocument();
  otherCase["features"] = Document{{"Gifts", {{"off", Document::array()}}}, {"split_tunnel", testing::featureDocument()}};
  EXPECT_NE(me(otherCase), original);
}

TEST(MeResponseTests, TheMinimalDocumentIsWrittenByteForByte) {
  EXPECT_EQ(VeskJSON::encoder().encode(me(testing::minimalDocument())),
            R"({"user":{"id":"u-1","status":"active"},"devices":[],)"
            R"("client_version":{"latest_version":42,"min_supported_version":30},"features":{}})");
}

TEST(MeResponseTests, AWrittenDocumentReadsBackEqual) {
  const MeResponse original = me(testing::fullDocument());
  const std::string written = VeskJSON::encoder().encode(original);
  const MeResponse again = VeskJSON::decoder().decode<MeResponse>(written);
  EXPECT_EQ(again, original);
  EXPECT_EQ(VeskJSON::encoder().encode(again), written);
  // Members in the document's order, unknown members gone.
  EXPECT_EQ(written.find("\"referral\""), std::string::npos);
  EXPECT_LT(written.find("\"client_versions\""), written.find("\"features\""));
  EXPECT_LT(written.find("\"features\""), written.find("\"ladder\""));
}

TEST(MeResponseTests, ABodyThatIsNoObjectFails) {
  for (const char* body : {"", "null", "[]", "\"me\"", "{\"user\": {}", "{} x"}) {
    EXPECT_THROW(VeskJSON::decoder().decode<MeResponse>(body), platform::json::DecodingError) << body;
  }
}

}  // namespace
}  // namespace vesk
