#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/support/announcements/AnnouncementDetail.hpp"
#include "VeskKit/support/announcements/AnnouncementsResponse.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;
using Kind = Announcement::Kind;
using Style = AnnouncementButton::Style;
using ButtonAction = AnnouncementButton::Action;

using testing::at;

Document announcementItem() {
  return {
      {"id", "an_1"},
      {"kind", "account_expiry"},
      {"title", "Ваша подписка"},
      {"body", "Скоро закончится"},
      {"title_en", "Your subscription"},
      {"body_en", "Ends soon"},
      {"image", true},
      {"link_url", "https://vesk.example/renew"},
      {"link_label", "Renew"},
      {"action", "renew"},
      {"expiry_state", "soon"},
      {"created_at", "2026-03-01T10:00:00.250Z"},
      {"read", false},
  };
}

Document feed(std::vector<Document> items, int unread = 1) { return {{"items", items}, {"unread_count", unread}}; }

Document button(int position, const char* style, const char* action = "url") {
  return {{"position", position}, {"label", "Go"}, {"style", style}, {"action", action}};
}

Document announcementDetail(std::vector<Document> buttons = {}) {
  return {
      {"id", "an_1"},
      {"kind", "welcome"},
      {"title", "Hello"},
      {"body", "Welcome aboard"},
      {"created_at", "2026-03-01T10:00:00Z"},
      {"media", {{{"position", 1}, {"mime", "image/png"}, {"alt", "A map"}}}},
      {"buttons", buttons},
  };
}

TEST(AnnouncementTypesTests, AFeedItemReadsEveryMember) {
  const AnnouncementsResponse response = decodeWire<AnnouncementsResponse>(feed({announcementItem()}, 4));
  EXPECT_EQ(response.unreadCount, 4);
  ASSERT_EQ(response.items.size(), 1u);
  EXPECT_EQ(response.items[0],
            Announcement("an_1", Kind::accountExpiry, "Ваша подписка", "Скоро закончится", "Your subscription",
                         "Ends soon", true, "https://vesk.example/renew", "Renew", Announcement::Action::renew,
                         Announcement::ExpiryState::soon, at("2026-03-01T10:00:00.250Z"), false));
}

TEST(AnnouncementTypesTests, EveryRequiredMemberMissingNullOrWrongTypedFailsTheValue) {
  testing::expectRequired<Announcement>(announcementItem(), {
                                                     {{"id"}, 1},
                                                     {{"title"}, true},
                                                     {{"body"}, Document::array()},
                                                     {{"image"}, "yes"},
                                                     {{"created_at"}, 5},
                                                     {{"read"}, 0},
                                                 });
  testing::expectRequired<AnnouncementsResponse>(feed({announcementItem()}), {{{"items"}, "x"}, {{"unread_count"}, "1"}});
  testing::expectRequired<AnnouncementDetail>(announcementDetail({button(1, "primary")}), {
                                                                                  {{"id"}, 1},
                                                                                  {{"title"}, 1},
                                                                                  {{"body"}, 1},
                                                                                  {{"created_at"}, 1},
                                                                                  {{"media"}, "none"},
                                                                                  {{"buttons"}, 2},
                                                                              });
  const Document media = {{"position", 1}, {"mime", "image/png"}};
  testing::expectRequired<AnnouncementMedia>(media, {{{"position"}, "1"}, {{"mime"}, 1}});
  testing::expectRequired<AnnouncementButton>(button(1, "primary"), {
                                                                         {{"position"}, "1"},
                                                                         {{"label"}, 1},
                                                                         {{"style"}, 1},
                                                                         {{"action"}, false},
                                                                     });
}

TEST(AnnouncementTypesTests, AKindWordOutsideTheKnownFourReadsAsNewsButANonStringFailsTheFeed) {
  const struct {
    Document word;
    std::optional<Kind> kind;
  } cases[] = {
      {"news", Kind::news},
      {"account_expiry", Kind::accountExpiry},
      {"welcome", Kind::welcome},
      {"payment_grace", Kind::paymentGrace},
      {"payment_hold", Kind::paymentHold},
      {"maintenance", Kind::news},
      {"", Kind::news},
      {"Welcome", Kind::news},
      {"payment_hold ", Kind::news},
      {7, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const Document document = feed({announcementItem(), edited(announcementItem(), {"kind"}, c.word)});
    if (c.kind) {
      EXPECT_EQ(decodeWire<AnnouncementsResponse>(document).items[1].kind, *c.kind) << c.word.dump();
      EXPECT_EQ(decodeWire<AnnouncementDetail>(edited(announcementDetail(), {"kind"}, c.word)).kind, *c.kind) << c.word.dump();
    } else {
      EXPECT_TRUE(decodingFailure<AnnouncementsResponse>(document)) << c.word.dump();
      EXPECT_TRUE(decodingFailure<AnnouncementDetail>(edited(announcementDetail(), {"kind"}, c.word))) << c.word.dump();
    }
  }
}

TEST(AnnouncementTypesTests, ActionAndExpiryWordsAreOptionalButStrict) {
  for (const std::optional<Document>& absent : {std::optional<Document>(), std::optional<Document>(nullptr)}) {
    const Document bare = edited(edited(announcementItem(), {"action"}, absent), {"expiry_state"}, absent);
    const Announcement read = decodeWire<AnnouncementsResponse>(feed({bare})).items[0];
    EXPECT_EQ(read.action, std::nullopt);
    EXPECT_EQ(read.expiryState, std::nullopt);
  }
  const struct {
    const char* key;
    Document word;
  } unknown[] = {
      {"action", "open"}, {"action", "URL"}, {"action", ""}, {"action", 1},
      {"expiry_state", "later"}, {"expiry_state", "Soon"}, {"expiry_state", true},
  };
  for (const auto& c : unknown) {
    const auto failure = decodingFailure<AnnouncementsResponse>(feed({announcementItem(), edited(announcementItem(), {c.key}, c.word)}));
    ASSERT_TRUE(failure) << c.key << " " << c.word.dump();
    if (c.word.is_string()) {
      EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << c.key;
    }
  }
  const auto failure = decodingFailure<AnnouncementsResponse>(feed({edited(announcementItem(), {"action"}, "open")}));
  EXPECT_NE(std::string(failure->what()).find("Announcement.Action"), std::string::npos) << failure->what();
}

TEST(AnnouncementTypesTests, ButtonWordsAreStrictAndFailTheWholeDetail) {
  EXPECT_TRUE(decodingFailure<AnnouncementDetail>(announcementDetail({button(1, "primary"), button(2, "tertiary")})));
  EXPECT_TRUE(decodingFailure<AnnouncementDetail>(announcementDetail({button(1, "primary", "call")})));
  EXPECT_TRUE(decodingFailure<AnnouncementDetail>(announcementDetail({button(1, "Primary")})));
  const AnnouncementDetail read =
      decodeWire<AnnouncementDetail>(announcementDetail({button(1, "secondary", "screen"), button(2, "primary", "renew")}));
  EXPECT_EQ(read.buttons[0], (AnnouncementButton{1, "Go", Style::secondary, ButtonAction::screen, {}, {}}));
  EXPECT_EQ(read.buttons[1].action, ButtonAction::renew);
}

TEST(AnnouncementTypesTests, ThePrimaryButtonIsTheFirstPrimaryInListOrder) {
  const struct {
    std::vector<Document> buttons;
    std::optional<std::int64_t> primaryAt;
  } cases[] = {
      {{button(1, "secondary"), button(3, "primary"), button(2, "primary")}, 3},
      {{button(2, "primary"), button(1, "primary")}, 2},
      {{}, std::nullopt},
      {{button(1, "secondary"), button(2, "secondary")}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<AnnouncementButton> primary = decodeWire<AnnouncementDetail>(announcementDetail(c.buttons)).primaryButton();
    EXPECT_EQ(primary ? std::optional(primary->id()) : std::nullopt, c.primaryAt) << c.buttons.size();
  }
}

TEST(AnnouncementTypesTests, MediaMayBeEmptyButNotMissing) {
  EXPECT_TRUE(decodeWire<AnnouncementDetail>(edited(announcementDetail(), {"media"}, Document::array())).media.empty());
  const AnnouncementDetail read = decodeWire<AnnouncementDetail>(announcementDetail());
  EXPECT_EQ(read.media, (std::vector<AnnouncementMedia>{{1, "image/png", "A map"}}));
  const auto missing = decodingFailure<AnnouncementDetail>(edited(announcementDetail(), {"media"}, std::nullopt));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind(), DecodingErrorKind::keyNotFound);
}

TEST(AnnouncementTypesTests, DatesReadWithOrWithoutAFractionButNeedTheT) {
  const struct {
    const char* text;
    bool reads;
  } cases[] = {
      {"2026-03-01T10:00:00Z", true},
      {"2026-03-01T10:00:00.250Z", true},
      {"2026-03-01T12:00:00+02:00", true},
      {"2026-03-01 10:00:00Z", false},
      {"2026-03-01", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const Document document = feed({edited(announcementItem(), {"created_at"}, c.text)});
    if (c.reads) {
      EXPECT_EQ(decodeWire<AnnouncementsResponse>(document).items[0].createdAt, at(c.text)) << c.text;
    } else {
      const auto failure = decodingFailure<AnnouncementsResponse>(document);
      ASSERT_TRUE(failure) << c.text;
      EXPECT_EQ(failure->kind(), DecodingErrorKind::dataCorrupted) << c.text;
    }
  }
  EXPECT_EQ(decodeWire<AnnouncementsResponse>(feed({edited(announcementItem(), {"created_at"}, "2026-03-01T12:00:00+02:00")}))
                .items[0]
                .createdAt,
            at("2026-03-01T10:00:00Z"));
}

TEST(AnnouncementTypesTests, WrittenValuesReadBackEqualAndLeaveAbsentOptionalsOut) {
  Document bare = announcementItem();
  for (const char* key : {"title_en", "body_en", "link_url", "link_label", "action", "expiry_state"}) {
    bare = edited(bare, {key}, std::nullopt);
  }
  const AnnouncementsResponse response = decodeWire<AnnouncementsResponse>(feed({announcementItem(), bare}, 2));
  const std::string written = VeskJSON::encoder().encode(response);
  EXPECT_EQ(VeskJSON::decoder().decode<AnnouncementsResponse>(written), response);
  const Document writtenBare = Document::parse(written)["items"][1];
  for (const char* key : {"title_en", "body_en", "link_url", "link_label", "action", "expiry_state"}) {
    EXPECT_FALSE(writtenBare.contains(key)) << key;
  }
  std::vector<std::string> keys;
  const Document writtenFull = Document::parse(written)["items"][0];
  for (auto member = writtenFull.begin(); member != writtenFull.end(); ++member) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "title", "body", "title_en", "body_en", "image", "link_url",
                                            "link_label", "action", "expiry_state", "created_at", "read"}));
  EXPECT_EQ(Document::parse(written)["items"][0]["kind"], "account_expiry");

  const AnnouncementDetail read =
      decodeWire<AnnouncementDetail>(announcementDetail({button(1, "secondary", "screen"), button(2, "primary")}));
  const std::string writtenDetail = VeskJSON::encoder().encode(read);
  EXPECT_EQ(VeskJSON::decoder().decode<AnnouncementDetail>(writtenDetail), read);
  EXPECT_FALSE(Document::parse(writtenDetail).contains("title_en"));
  EXPECT_FALSE(Document::parse(writtenDetail)["buttons"][0].contains("url"));
}

TEST(AnnouncementTypesTests, EqualityComparesTextsCanonicallyAndEveryMember) {
  const Announcement composed = decodeWire<AnnouncementsResponse>(feed({edited(announcementItem(), {"title"}, "Caf\xc3\xa9")})).items[0];
  const Announcement decomposed =
      decodeWire<AnnouncementsResponse>(feed({edited(announcementItem(), {"title"}, "Cafe\xcc\x81")})).items[0];
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, decodeWire<AnnouncementsResponse>(feed({edited(announcementItem(), {"title"}, "CAF\xc3\x89")})).items[0]);
  for (const auto& [key, value] : std::vector<std::pair<const char*, Document>>{
           {"title_en", nullptr}, {"read", true}, {"created_at", "2026-03-01T10:00:00.251Z"}, {"kind", "news"}}) {
    EXPECT_NE(composed, decodeWire<AnnouncementsResponse>(
                            feed({edited(edited(announcementItem(), {"title"}, "Caf\xc3\xa9"), {key}, value)}))
                            .items[0])
        << key;
  }
  EXPECT_NE(decodeWire<AnnouncementsResponse>(feed({announcementItem()}, 1)), decodeWire<AnnouncementsResponse>(feed({announcementItem()}, 2)));
}

TEST(AnnouncementTypesTests, TheEnglishTextIsChosenOnlyWhenPreferredAndPresent) {
  const struct {
    std::optional<Document> english;
    bool preferEnglish;
    bool chosen;
  } cases[] = {
      {Document("Hello"), true, true},
      {Document(""), true, true},
      {std::nullopt, true, false},
      {Document(nullptr), true, false},
      {Document("Hello"), false, false},
      {Document(""), false, false},
  };
  for (const auto& c : cases) {
    const std::string what = (c.english ? c.english->dump() : "absent") + (c.preferEnglish ? " preferred" : "");
    const auto english = [&](const Document& d) {
      return edited(edited(d, {"title_en"}, c.english), {"body_en"}, c.english);
    };
    const Announcement a = decodeWire<AnnouncementsResponse>(feed({english(announcementItem())})).items[0];
    const AnnouncementDetail d = decodeWire<AnnouncementDetail>(english(announcementDetail()));
    for (const AnnouncementLocalizedText* text : {static_cast<const AnnouncementLocalizedText*>(&a),
                                                  static_cast<const AnnouncementLocalizedText*>(&d)}) {
      const std::string title = c.chosen ? c.english->get<std::string>() : (text == &a ? a.title : d.title);
      const std::string body = c.chosen ? c.english->get<std::string>() : (text == &a ? a.body : d.body);
      EXPECT_EQ(text->localizedTitle(c.preferEnglish), title) << what;
      EXPECT_EQ(text->localizedBody(c.preferEnglish), body) << what;
    }
  }
}

TEST(AnnouncementTypesTests, TheRawValueWordsAreExactBothWays) {
  EXPECT_EQ(rawValue(Announcement::Action::renew), "renew");
  EXPECT_EQ(rawValue(Announcement::ExpiryState::expired), "expired");
  EXPECT_EQ(rawValue(Style::secondary), "secondary");
  EXPECT_EQ(rawValue(ButtonAction::screen), "screen");
  EXPECT_EQ(enumerationFromWord<ButtonAction>("screen"), ButtonAction::screen);
  EXPECT_EQ(enumerationFromWord<ButtonAction>("Screen"), std::nullopt);
  EXPECT_EQ(enumerationFromWord<Announcement::ExpiryState>("soon"), Announcement::ExpiryState::soon);
  EXPECT_EQ(enumerationFromWord<Style>(""), std::nullopt);
}

}  // namespace
}  // namespace vesk
