#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/support/presentation/SupportListState.hpp"
#include "VeskKit/support/presentation/SupportRelativeTime.hpp"
#include "VeskKit/support/presentation/SupportThreadPresentation.hpp"
#include "VeskKit/support/presentation/SupportThreadState.hpp"
#include "tests/support/Dates.hpp"

namespace vesk {
namespace {

using Status = SupportDeliveryStatus;

using testing::at;

platform::Calendar berlin() { return *platform::Calendar::inTimeZone("Europe/Berlin"); }

SupportThreadMessage stored(const char* id, bool customer, const char* date) {
  return SupportThreadMessage(id, "text", customer, at(date), Status::sent);
}

SupportThreadMessage local(const char* id, Status status) {
  return SupportThreadMessage(id, "text", true, std::nullopt, status);
}

struct Shown {
  bool separator;
  bool author;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(const std::vector<SupportThreadMessage>& messages, const platform::Calendar& calendar) {
  std::vector<Shown> out;
  for (const SupportThreadRow& row : SupportThreadPresentation::rows(messages, calendar)) {
    out.push_back({row.showsDaySeparator, row.showsAuthor});
  }
  return out;
}

TEST(SupportThreadPresentationTests, SeparatorsAndAuthorsFollowDaysAndTurns) {
  const struct {
    const char* name;
    std::vector<SupportThreadMessage> messages;
    std::vector<Shown> rows;
  } cases[] = {
      {"no messages", {}, {}},
      {"a first message without a date still shows its author", {local("l1", Status::pending)}, {{false, true}}},
      {"a first stored message", {stored("a", true, "2026-03-01T10:00:00Z")}, {{true, true}}},
      // 22:59:30Z and 23:00:30Z are 23:59:30 and 00:00:30 in Berlin.
      {"midnight between two messages of one author",
       {stored("a", false, "2026-03-01T22:59:30Z"), stored("b", false, "2026-03-01T23:00:30Z")},
       {{true, true}, {true, true}}},
      {"three support messages and then the customer",
       {stored("a", false, "2026-03-01T09:00:00Z"), stored("b", false, "2026-03-01T09:01:00Z"),
        stored("c", false, "2026-03-01T09:02:00Z"), stored("d", true, "2026-03-01T09:03:00Z")},
       {{true, true}, {false, false}, {false, false}, {false, true}}},
      {"a pending message after a stored one of the same author",
       {stored("a", true, "2026-03-01T09:00:00Z"), local("l1", Status::pending)},
       {{true, true}, {false, false}}},
      {"a failed message after support's",
       {stored("a", false, "2026-03-01T09:00:00Z"), local("l1", Status::failed)},
       {{true, true}, {false, true}}},
      {"a stored message after a local one gets no separator",
       {local("l1", Status::pending), stored("a", true, "2026-03-05T09:00:00Z")},
       {{false, true}, {false, false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.messages, berlin()), c.rows) << c.name;

  // The same two messages in UTC fall on one day.
  EXPECT_EQ(shown({stored("a", false, "2026-03-01T22:59:30Z"), stored("b", false, "2026-03-01T23:00:30Z")},
                  *platform::Calendar::inTimeZone("UTC")),
            (std::vector<Shown>{{true, true}, {false, false}}));
}

TEST(SupportThreadPresentationTests, RowsShowTimesOnlyForStoredMessages) {
  const auto rows = SupportThreadPresentation::rows(
      {stored("a", true, "2026-03-01T09:00:00Z"), SupportThreadMessage("b", "x", false, std::nullopt, Status::sent),
       local("l1", Status::pending), local("l2", Status::failed),
       SupportThreadMessage("l3", "x", true, at("2026-03-01T09:00:00Z"), Status::failed)},
      berlin());
  ASSERT_EQ(rows.size(), 5u);
  const bool times[] = {true, false, false, false, false};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].showsTime(), times[i]) << i;
  EXPECT_EQ(rows[0].authorKey(), VeskStringKey::tickets_author_you);
  EXPECT_EQ(rows[1].authorKey(), VeskStringKey::tickets_author_support);
  EXPECT_EQ(rows[2].id(), "l1");

  const Date now = at("2026-03-01T12:00:00Z");
  EXPECT_EQ(rows[0].daySeparator(now, berlin()), SupportDayLabel::key(VeskStringKey::devices_last_active_today));
  EXPECT_EQ(rows[2].daySeparator(now, berlin()), std::nullopt);
  EXPECT_EQ(rows[4].daySeparator(now, berlin()), std::nullopt);
  // Read against the system's calendar and clock: some label, whatever they are.
  EXPECT_TRUE(rows[0].daySeparator().has_value());
}

TEST(SupportThreadPresentationTests, AStoredMessageIsSentAndFromTheCustomerOnlyByTheExactWord) {
  const CustomerMessage customer("m1", "customer", "Hi", at("2026-03-01T09:00:00Z"));
  EXPECT_EQ(SupportThreadMessage(customer),
            SupportThreadMessage("m1", "Hi", true, at("2026-03-01T09:00:00Z"), Status::sent));
  const CustomerMessage capital("m2", "Customer", "Hi", at("2026-03-01T09:00:00Z"));
  const SupportThreadMessage fromSupport(capital);
  EXPECT_FALSE(fromSupport.isFromCustomer);
  EXPECT_EQ(fromSupport.status, Status::sent);
  EXPECT_EQ(fromSupport.id(), "m2");
  EXPECT_EQ(enumerationFromWord<Status>("pending"), Status::pending);
  EXPECT_FALSE(enumerationFromWord<Status>("Sent"));
}

TEST(SupportThreadPresentationTests, DayLabelsFollowTheCalendar) {
  const Date now = at("2026-03-10T10:00:00Z");  // 11:00 in Berlin
  const struct {
    const char* name;
    const char* date;
    std::optional<VeskStringKey> key;
  } cases[] = {
      {"earlier today", "2026-03-09T23:30:00Z", VeskStringKey::devices_last_active_today},
      {"later today", "2026-03-10T22:00:00Z", VeskStringKey::devices_last_active_today},
      {"yesterday morning", "2026-03-09T06:00:00Z", VeskStringKey::devices_last_active_yesterday},
      {"yesterday, just before midnight", "2026-03-09T22:59:59Z", VeskStringKey::devices_last_active_yesterday},
      {"two days ago", "2026-03-08T12:00:00Z", std::nullopt},
      {"tomorrow", "2026-03-10T23:30:00Z", std::nullopt},
  };
  for (const auto& c : cases) {
    const SupportDayLabel label(at(c.date), now, berlin());
    const SupportDayLabel expected = c.key ? SupportDayLabel::key(*c.key) : SupportDayLabel::date(at(c.date));
    EXPECT_EQ(label, expected) << c.name;
  }
  // 23 hours ago but on the previous calendar day.
  const Date morning = at("2026-03-10T00:30:00Z");  // 01:30 in Berlin
  const Date before = morning.addingTimeInterval(-23 * 3600);
  EXPECT_EQ(SupportRelativeTime::label(before, morning), SupportTimeLabel::key(VeskStringKey::devices_last_active_today));
  EXPECT_EQ(SupportDayLabel(before, morning, berlin()), SupportDayLabel::key(VeskStringKey::devices_last_active_yesterday));
  // A date the calendar cannot place is shown as the date.
  const Date unplaceable(std::numeric_limits<double>::infinity());
  EXPECT_EQ(SupportDayLabel(unplaceable, now, berlin()), SupportDayLabel::date(unplaceable));
  EXPECT_EQ(SupportDayLabel(now, unplaceable, berlin()), SupportDayLabel::date(now));
}

TEST(SupportThreadPresentationTests, RelativeTimeCountsElapsedSecondsOnly) {
  const Date now = at("2026-03-10T10:00:00Z");
  const double day = 86400;
  const auto key = [](VeskStringKey k) { return SupportTimeLabel::key(k); };
  const auto plural = [](VeskStringKey k, std::int64_t n) { return SupportTimeLabel::plural(k, n); };
  const struct {
    const char* name;
    double elapsed;
    SupportTimeLabel label;
  } cases[] = {
      {"119 s", 119, key(VeskStringKey::tickets_time_now)},
      {"120 s", 120, key(VeskStringKey::devices_last_active_today)},
      {"86 400 s", day, key(VeskStringKey::devices_last_active_yesterday)},
      {"172 800 s", 2 * day, plural(VeskStringKey::devices_last_active_days_ago, 2)},
      {"6 d 23 h", 6 * day + 23 * 3600, plural(VeskStringKey::devices_last_active_days_ago, 6)},
      {"7 d", 7 * day, plural(VeskStringKey::devices_last_active_weeks_ago, 1)},
      {"29 d", 29 * day, plural(VeskStringKey::devices_last_active_weeks_ago, 4)},
      {"30 d", 30 * day, plural(VeskStringKey::devices_last_active_months_ago, 1)},
      {"59 d", 59 * day, plural(VeskStringKey::devices_last_active_months_ago, 1)},
      {"60 d", 60 * day, plural(VeskStringKey::devices_last_active_months_ago, 2)},
      {"five minutes ahead", -300, key(VeskStringKey::tickets_time_now)},
      {"infinitely ahead", -std::numeric_limits<double>::infinity(), key(VeskStringKey::tickets_time_now)},
      {"not a number", std::nan(""), key(VeskStringKey::tickets_time_now)},
      // Days clamp to the largest 64-bit value: 9223372036854775807 / 30.
      {"infinitely long ago", std::numeric_limits<double>::infinity(),
       plural(VeskStringKey::devices_last_active_months_ago, 307445734561825860)},
      {"1e300 s", 1e300, plural(VeskStringKey::devices_last_active_months_ago, 307445734561825860)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SupportRelativeTime::label(now.addingTimeInterval(-c.elapsed), now), c.label) << c.name;
  }
  EXPECT_NE(plural(VeskStringKey::devices_last_active_days_ago, 2), plural(VeskStringKey::devices_last_active_days_ago, 3));
}

TEST(SupportThreadPresentationTests, StatesReportEmptinessAndWhenAReplyMaySend) {
  const CustomerTicketRow row("t", "bug", "s", SupportTicketStatus::open, 1, 0, "p", at("2026-03-01T09:00:00Z"),
                              at("2026-03-01T09:00:00Z"));
  const struct {
    const char* name;
    SupportListState state;
    bool empty;
  } lists[] = {{"idle", SupportListState::idle(), false},
               {"loading", SupportListState::loading(), false},
               {"failed", SupportListState::failed(SupportFailure::offline()), false},
               {"loaded, none", SupportListState::loaded({}), true},
               {"loaded, one", SupportListState::loaded({row}), false}};
  for (const auto& l : lists) EXPECT_EQ(l.state.isEmpty(), l.empty) << l.name;

  const CustomerTicketDetail detail("t", "bug", "s", SupportTicketStatus::closed, at("2026-03-01T09:00:00Z"), {});
  const std::vector<SupportThreadMessage> messages = {local("l1", Status::pending)};
  const SupportThreadState loaded = SupportThreadState::loaded(detail, messages);
  EXPECT_EQ(loaded.detail(), detail);
  EXPECT_EQ(loaded.messages(), messages);
  const struct {
    const char* draft;
    bool ok;
  } drafts[] = {{"x", true}, {" \n x\t", true}, {"   ", false}, {"\n\r\n", false}, {"", false}};
  for (const auto& d : drafts) EXPECT_EQ(loaded.canSendReply(d.draft), d.ok) << d.draft;
  for (const SupportThreadState& other : {SupportThreadState::idle(), SupportThreadState::loading(),
                                          SupportThreadState::failed(SupportFailure::unreachable())}) {
    EXPECT_FALSE(other.canSendReply("hello"));
    EXPECT_FALSE(other.detail());
    EXPECT_TRUE(other.messages().empty());
  }
  EXPECT_EQ(SupportThreadState::failed(SupportFailure::offline()), SupportThreadState::failed(SupportFailure::offline()));
  EXPECT_NE(SupportListState::failed(SupportFailure::offline()), SupportListState::failed(SupportFailure::unreachable()));
}

}  // namespace
}  // namespace vesk
