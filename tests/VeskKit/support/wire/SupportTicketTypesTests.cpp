#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/support/wire/CustomerTicketDetail.hpp"
#include "VeskKit/support/wire/CustomerTicketList.hpp"
#include "VeskKit/support/wire/SupportTicketKind.hpp"
#include "VeskKit/support/wire/SupportTicketStatus.hpp"
#include "VeskKit/support/wire/TicketNumberLabel.hpp"
#include "tests/support/WireDocument.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using testing::decodeWire;
using testing::decodingFailure;
using testing::Document;
using testing::edited;

using testing::at;

Document row() {
  return {
      {"id", "tk_1"},
      {"kind", "question"},
      {"subject", "Cannot connect"},
      {"status", "open"},
      {"message_count", 3},
      {"unread_count", 1},
      {"last_message_preview", "Try again"},
      {"last_activity_at", "2026-03-01T10:00:00.250Z"},
      {"created_at", "2026-02-28T09:00:00Z"},
      {"number", 42},
  };
}

Document message(const char* author) {
  return {{"id", "m1"}, {"author", author}, {"body", "Hello"}, {"created_at", "2026-02-28T09:00:00Z"}};
}

Document detail() {
  return {
      {"id", "tk_1"},
      {"kind", "bug"},
      {"subject", "Crash"},
      {"status", "resolved"},
      {"created_at", "2026-02-28T09:00:00Z"},
      {"messages", {message("customer"), message("agent")}},
      {"number", 7},
  };
}

Document list(std::vector<Document> rows) { return {{"tickets", rows}}; }

TEST(SupportTicketTypesTests, ARowReadsEveryMember) {
  const CustomerTicketRow r = decodeWire<CustomerTicketRow>(row());
  EXPECT_EQ(r, CustomerTicketRow("tk_1", "question", "Cannot connect", SupportTicketStatus::open, 3, 1, "Try again",
                                 at("2026-03-01T10:00:00.250Z"), at("2026-02-28T09:00:00Z"), 42));
}

TEST(SupportTicketTypesTests, EveryRequiredRowMemberMissingNullOrWrongTypedFailsTheRowAndTheList) {
  const std::vector<testing::RequiredMember> members = {
      {{"id"}, 7},
      {{"kind"}, true},
      {{"subject"}, Document::array()},
      {{"status"}, 1},
      {{"message_count"}, "3"},
      {{"unread_count"}, "1"},
      {{"last_message_preview"}, Document::object()},
      {{"last_activity_at"}, 5},
      {{"created_at"}, false},
  };
  testing::expectRequired<CustomerTicketRow>(row(), members);
  for (const auto& m : members) {
    EXPECT_TRUE(decodingFailure<CustomerTicketList>(list({row(), edited(row(), m.path, std::nullopt)})))
        << m.path[0];
  }
  EXPECT_TRUE(decodingFailure<CustomerTicketList>(list({edited(row(), {"created_at"}, Document("yesterday"))})));
  EXPECT_TRUE(decodingFailure<CustomerTicketList>(Document::object()));
  EXPECT_TRUE(decodingFailure<CustomerTicketList>({{"tickets", nullptr}}));
}

TEST(SupportTicketTypesTests, TheListKeepsTheOrderReceivedAndMayBeEmpty) {
  EXPECT_TRUE(decodeWire<CustomerTicketList>(list({})).tickets.empty());
  const CustomerTicketList l =
      decodeWire<CustomerTicketList>(list({edited(row(), {"id"}, Document("b")), edited(row(), {"id"}, Document("a"))}));
  ASSERT_EQ(l.tickets.size(), 2u);
  EXPECT_EQ(l.tickets[0].id, "b");
  EXPECT_EQ(l.tickets[1].id, "a");
}

TEST(SupportTicketTypesTests, AnAbsentOrNullNumberReadsAsNoneAndIsLeftOutWhenWritten) {
  for (const std::optional<Document>& value : {std::optional<Document>(), std::optional<Document>(nullptr)}) {
    const CustomerTicketRow r = decodeWire<CustomerTicketRow>(edited(row(), {"number"}, value));
    EXPECT_FALSE(r.number);
    EXPECT_EQ(VeskJSON::encoder().encode(r),
              R"({"id":"tk_1","kind":"question","subject":"Cannot connect","status":"open","message_count":3,)"
              R"("unread_count":1,"last_message_preview":"Try again","last_activity_at":"2026-03-01T10:00:00.250Z",)"
              R"("created_at":"2026-02-28T09:00:00.000Z"})");
    const CustomerTicketDetail d = decodeWire<CustomerTicketDetail>(edited(detail(), {"number"}, value));
    EXPECT_FALSE(d.number);
    EXPECT_EQ(VeskJSON::encoder().encode(d).find("number"), std::string::npos);
  }
}

TEST(SupportTicketTypesTests, RowsAndTicketsRoundTripAndIgnoreUnknownMembers) {
  Document extra = row();
  extra["priority"] = "high";
  extra["attachments"] = {1, 2};
  const CustomerTicketRow r = decodeWire<CustomerTicketRow>(extra);
  EXPECT_EQ(r, decodeWire<CustomerTicketRow>(row()));
  EXPECT_EQ(VeskJSON::decoder().decode<CustomerTicketRow>(VeskJSON::encoder().encode(r)), r);

  const CustomerTicketDetail d = decodeWire<CustomerTicketDetail>(detail());
  EXPECT_EQ(VeskJSON::decoder().decode<CustomerTicketDetail>(VeskJSON::encoder().encode(d)), d);
  const CustomerTicketList l = decodeWire<CustomerTicketList>(list({row(), row()}));
  EXPECT_EQ(VeskJSON::decoder().decode<CustomerTicketList>(VeskJSON::encoder().encode(l)), l);
}

TEST(SupportTicketTypesTests, KindIsFreeTextInRowsAndTickets) {
  EXPECT_EQ(decodeWire<CustomerTicketRow>(edited(row(), {"kind"}, Document("complaint"))).kind, "complaint");
  EXPECT_EQ(decodeWire<CustomerTicketDetail>(edited(detail(), {"kind"}, Document(""))).kind, "");
}

TEST(SupportTicketTypesTests, ATicketReadsItsThreadInOrder) {
  const CustomerTicketDetail d = decodeWire<CustomerTicketDetail>(detail());
  EXPECT_EQ(d, CustomerTicketDetail("tk_1", "bug", "Crash", SupportTicketStatus::resolved, at("2026-02-28T09:00:00Z"),
                                    {CustomerMessage("m1", "customer", "Hello", at("2026-02-28T09:00:00Z")),
                                     CustomerMessage("m1", "agent", "Hello", at("2026-02-28T09:00:00Z"))},
                                    7));
  testing::expectRequired<CustomerTicketDetail>(detail(), {
                                                               {{"id"}, 1},
                                                               {{"kind"}, 1},
                                                               {{"subject"}, 1},
                                                               {{"status"}, Document::array()},
                                                               {{"created_at"}, 1},
                                                               {{"messages"}, Document::object()},
                                                           });
  testing::expectRequired<CustomerMessage>(message("customer"), {
                                                                    {{"id"}, 1},
                                                                    {{"author"}, 1},
                                                                    {{"body"}, true},
                                                                    {{"created_at"}, 1.5},
                                                                });
  Document badMessage = detail();
  badMessage["messages"][1].erase("body");
  EXPECT_TRUE(decodingFailure<CustomerTicketDetail>(badMessage));
}

TEST(SupportTicketTypesTests, OnlyTheExactCustomerWordMarksTheUsersOwnMessages) {
  const struct {
    const char* author;
    bool fromCustomer;
  } cases[] = {{"customer", true}, {"Customer", false}, {"CUSTOMER", false}, {"", false}, {"agent", false},
               {"customer ", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(decodeWire<CustomerMessage>(message(c.author)).isFromCustomer(), c.fromCustomer) << c.author;
  }
  EXPECT_EQ(CustomerMessage::customerAuthor, "customer");
}

TEST(SupportTicketTypesTests, StatusWordsReadLenientlyButOnlyFromStrings) {
  const struct {
    const char* word;
    SupportTicketStatus status;
  } cases[] = {{"resolved", SupportTicketStatus::resolved}, {"closed", SupportTicketStatus::closed},
               {"open", SupportTicketStatus::open},         {"escalated", SupportTicketStatus::open},
               {"Resolved", SupportTicketStatus::open},     {"CLOSED", SupportTicketStatus::open},
               {"", SupportTicketStatus::open}};
  for (const auto& c : cases) {
    EXPECT_EQ(decodeWire<CustomerTicketRow>(edited(row(), {"status"}, Document(c.word))).status, c.status) << c.word;
    EXPECT_EQ(decodeWire<CustomerTicketDetail>(edited(detail(), {"status"}, Document(c.word))).status, c.status)
        << c.word;
  }
  for (const Document& bad : {Document(1), Document(true), Document::array()}) {
    EXPECT_TRUE(decodingFailure<CustomerTicketList>(list({edited(row(), {"status"}, bad)}))) << bad.dump();
  }
  EXPECT_TRUE(decodingFailure<CustomerTicketList>(list({edited(row(), {"status"}, std::nullopt)})));
}

TEST(SupportTicketTypesTests, WordEnumerationsCreateOnlyFromTheirExactWords) {
  EXPECT_EQ(enumerationCases<SupportTicketStatus>,
            (std::array{SupportTicketStatus::open, SupportTicketStatus::resolved, SupportTicketStatus::closed}));
  EXPECT_EQ(enumerationCases<SupportTicketKind>,
            (std::array{SupportTicketKind::question, SupportTicketKind::bug, SupportTicketKind::feedback}));
  for (const SupportTicketStatus s : enumerationCases<SupportTicketStatus>) {
    EXPECT_EQ(enumerationFromWord<SupportTicketStatus>(rawValue(s)), s);
  }
  for (const SupportTicketKind k : enumerationCases<SupportTicketKind>) {
    EXPECT_EQ(enumerationFromWord<SupportTicketKind>(rawValue(k)), k);
  }
  EXPECT_EQ(rawValue(SupportTicketKind::feedback), "feedback");
  EXPECT_EQ(rawValue(SupportTicketStatus::closed), "closed");
  for (const char* word : {"Resolved", "escalated", "", " open"}) {
    EXPECT_FALSE(enumerationFromWord<SupportTicketStatus>(word)) << word;
  }
  for (const char* word : {"Bug", "complaint", ""}) EXPECT_FALSE(enumerationFromWord<SupportTicketKind>(word)) << word;
}

TEST(SupportTicketTypesTests, ATicketNumberShowsOnlyWhenPositive) {
  const struct {
    std::optional<std::int64_t> number;
    const char* label;
  } cases[] = {{std::nullopt, ""},
               {0, ""},
               {-5, ""},
               {std::numeric_limits<std::int64_t>::min(), ""},
               {1, "#VK-1"},
               {42, "#VK-42"},
               {std::numeric_limits<std::int64_t>::max(), "#VK-9223372036854775807"}};
  for (const auto& c : cases) EXPECT_EQ(ticketNumberLabel(c.number), c.label) << c.number.value_or(-1);
}

// Bytes the control plane could send that no document builder makes.
TEST(SupportTicketTypesTests, DamagedBytesFailInListedMembersAndAreIgnoredElsewhere) {
  const std::string valid = row().dump();
  // The member written by hand in front of the others, in place of any of its name.
  const auto withMember = [](const std::string& key, const std::string& rawValue) {
    Document rest = row();
    rest.erase(key);
    return "{\"" + key + "\":" + rawValue + "," + rest.dump().substr(1);
  };
  const auto reads = [](const std::string& text) {
    try {
      VeskJSON::decoder().decode<CustomerTicketRow>(text);
      return true;
    } catch (const platform::json::DecodingError&) {
      return false;
    }
  };
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const struct {
    const char* name;
    std::string text;
    bool reads;
  } cases[] = {
      {"a count beyond 64 bits", edited(row(), {"message_count"}, Document(9223372036854775808u)).dump(), false},
      {"a count of 1e30", withMember("unread_count", "1e30"), false},
      {"a number beyond 64 bits", withMember("number", "-92233720368547758090"), false},
      {"a huge number in an unknown member", withMember("weight", "123456789012345678901234567890"), true},
      {"nesting in a listed member", withMember("subject", nested(100)), false},
      {"nesting in an unknown member", withMember("extra", nested(100)), true},
      // Beyond the platform parser's depth the whole text is refused, unread.
      {"hostile nesting in a listed member", withMember("subject", nested(100000)), false},
      {"hostile nesting in an unknown member", withMember("extra", nested(100000)), false},
      {"invalid UTF-8 in a listed member", withMember("subject", "\"caf\xE9\""), false},
      // As the platform's decoder, which refuses the whole text before reading any member.
      {"invalid UTF-8 in an unknown member", withMember("note", "\"caf\xE9\""), false},
      {"a document cut short", valid.substr(0, valid.size() - 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads(c.text), c.reads) << c.name;
}

}  // namespace
}  // namespace vesk
