#include "VeskKit/account/document/DeletionPreview.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using platform::json::DecodingErrorKind;
using platform::json::describe;
using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

Document previewDocument() {
  return {{"has_active_subscription", true},
          {"paid_until", "2027-03-01T00:00:00.500Z"},
          {"days_remaining", 12},
          {"billing_stops_automatically", false},
          {"cancel_in_store", {"apple"}}};
}

using testing::at;

TEST(DeletionPreviewTests, ReadsEveryField) {
  EXPECT_EQ(decodeWire<DeletionPreview>(previewDocument()),
            DeletionPreview(true, at("2027-03-01T00:00:00.500Z"), 12, false, std::vector<std::string>{"apple"}));
  const Document bare = {
      {"has_active_subscription", false}, {"days_remaining", 0}, {"billing_stops_automatically", true}};
  EXPECT_EQ(decodeWire<DeletionPreview>(bare), DeletionPreview(false, std::nullopt, 0, true, std::nullopt));
}

TEST(DeletionPreviewTests, RequiredFieldsMissingNullOrWrongTypedFail) {
  testing::expectRequired<DeletionPreview>(previewDocument(), {
                                                                  {{"has_active_subscription"}, 1},
                                                                  {{"days_remaining"}, "12"},
                                                                  {{"billing_stops_automatically"}, "false"},
                                                              });
  const auto fraction = decodingFailure<DeletionPreview>(edited(previewDocument(), {"days_remaining"}, 4.5));
  ASSERT_TRUE(fraction);
  EXPECT_EQ(fraction->kind(), DecodingErrorKind::dataCorrupted);
}

TEST(DeletionPreviewTests, OptionalFields) {
  struct Case {
    const char* name;
    const char* key;
    std::optional<Document> value;
    // None: the preview fails at the key.
    std::optional<DeletionPreview> expected;
  };
  const auto with = [](std::optional<Date> paidUntil, std::optional<std::vector<std::string>> stores) {
    return DeletionPreview(true, paidUntil, 12, false, std::move(stores));
  };
  const std::vector<std::string> apple = {"apple"};
  const Date full = at("2027-03-01T00:00:00.500Z");
  const std::vector<Case> cases = {
      {"paid_until missing", "paid_until", std::nullopt, with(std::nullopt, apple)},
      {"paid_until null", "paid_until", Document(nullptr), with(std::nullopt, apple)},
      {"paid_until without fraction", "paid_until", Document("2027-03-01T00:00:00Z"), with(at("2027-03-01T00:00:00Z"), apple)},
      {"paid_until with offset", "paid_until", Document("2027-03-01T03:00:00.5+03:00"), with(full, apple)},
      {"paid_until bare date", "paid_until", Document("2027-03-01"), std::nullopt},
      {"paid_until empty", "paid_until", Document(""), std::nullopt},
      {"paid_until a number", "paid_until", Document(1804377600), std::nullopt},
      {"cancel_in_store missing", "cancel_in_store", std::nullopt, with(full, std::nullopt)},
      {"cancel_in_store null", "cancel_in_store", Document(nullptr), with(full, std::nullopt)},
      {"cancel_in_store empty", "cancel_in_store", Document::array(), with(full, std::vector<std::string>{})},
      {"cancel_in_store two stores", "cancel_in_store", Document::array({"google_play", "Apple"}),
       with(full, std::vector<std::string>{"google_play", "Apple"})},
      {"cancel_in_store text", "cancel_in_store", Document("apple"), std::nullopt},
      {"cancel_in_store with a number", "cancel_in_store", Document::array({"apple", 1}), std::nullopt},
  };
  for (const Case& c : cases) {
    const Document document = edited(previewDocument(), {c.key}, c.value);
    if (c.expected) {
      EXPECT_EQ(decodeWire<DeletionPreview>(document), *c.expected) << c.name;
    } else {
      const auto failure = decodingFailure<DeletionPreview>(document);
      ASSERT_TRUE(failure) << c.name;
      EXPECT_EQ(describe(failure->codingPath()).rfind(c.key, 0), 0u) << c.name;
    }
  }
  // An empty store list is not the same as none.
  EXPECT_NE(with(full, std::vector<std::string>{}), with(full, std::nullopt));
  EXPECT_NE(with(full, std::vector<std::string>{}), with(std::nullopt, std::vector<std::string>{}));
}

TEST(DeletionPreviewTests, WrittenInKeyOrderWithAbsentFieldsLeftOut) {
  EXPECT_EQ(VeskJSON::encoder().encode(DeletionPreview(false, std::nullopt, 0, true, std::nullopt)),
            R"({"has_active_subscription":false,"days_remaining":0,"billing_stops_automatically":true})");
  const DeletionPreview full = decodeWire<DeletionPreview>(previewDocument());
  const std::string written = VeskJSON::encoder().encode(full);
  EXPECT_EQ(written,
            R"({"has_active_subscription":true,"paid_until":"2027-03-01T00:00:00.500Z","days_remaining":12,)"
            R"("billing_stops_automatically":false,"cancel_in_store":["apple"]})");
  EXPECT_EQ(VeskJSON::decoder().decode<DeletionPreview>(written), full);
}

}  // namespace
}  // namespace vesk
