// A ticket's thread made into rows, 10 and 10,000 messages, against its
// floor: the same rows made by hand with one ICU calendar set to each
// message's date in turn, checked equal before timing. Messages come a few
// hours apart, alternate authors now and then and sometimes have no date
// yet, in a zone with clock changes.

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "VeskKit/support/presentation/SupportThreadPresentation.hpp"

namespace {

using namespace vesk;

constexpr const char* zoneID = "Europe/Berlin";

std::vector<SupportThreadMessage> thread(std::int64_t count) {
  std::vector<SupportThreadMessage> messages;
  messages.reserve(static_cast<std::size_t>(count));
  double unix = 1774000000;  // March 2026, days before the clocks change
  for (std::int64_t i = 0; i < count; ++i) {
    unix += 3600.0 * static_cast<double>(1 + (i * 7) % 11);
    const std::optional<Date> createdAt = i % 13 == 12 ? std::nullopt : std::optional(Date::fromUnixSeconds(unix));
    messages.emplace_back("m" + std::to_string(i), "Message " + std::to_string(i), (i / 3) % 2 == 0, createdAt,
                          createdAt ? SupportDeliveryStatus::sent : SupportDeliveryStatus::pending);
  }
  return messages;
}

// The rows as one would write them with one calendar: a separator above the
// first dated message and wherever two dated messages fall on different
// days, the author above the first row, under a separator and where the
// author changes.
std::vector<SupportThreadRow> rowsByHand(const std::vector<SupportThreadMessage>& messages, icu::Calendar& calendar) {
  std::vector<SupportThreadRow> out;
  out.reserve(messages.size());
  UErrorCode status = U_ZERO_ERROR;
  const SupportThreadMessage* previous = nullptr;
  std::int32_t previousDay = 0;
  for (const SupportThreadMessage& message : messages) {
    std::int32_t day = 0;
    if (message.createdAt) {
      calendar.setTime(message.createdAt->timeIntervalSince1970() * 1000.0, status);
      day = calendar.get(UCAL_JULIAN_DAY, status);
    }
    const bool separator =
        previous == nullptr ? message.createdAt.has_value()
                            : message.createdAt && previous->createdAt && day != previousDay;
    const bool author = separator || previous == nullptr || previous->isFromCustomer != message.isFromCustomer;
    out.push_back({message, separator, author});
    previous = &message;
    previousDay = day;
  }
  if (U_FAILURE(status)) std::abort();
  return out;
}

std::unique_ptr<icu::Calendar> icuCalendar() {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)), status);
  if (U_FAILURE(status)) std::abort();
  calendar->setLenient(false);
  return calendar;
}

void ThreadRows(benchmark::State& state) {
  const std::vector<SupportThreadMessage> messages = thread(state.range(0));
  const platform::Calendar calendar = *platform::Calendar::inTimeZone(zoneID);
  const auto byHand = icuCalendar();
  if (SupportThreadPresentation::rows(messages, calendar) != rowsByHand(messages, *byHand)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(SupportThreadPresentation::rows(messages, calendar));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ThreadRows)->Arg(10)->Arg(10000);

void ThreadRowsByHandWithOneICUCalendar(benchmark::State& state) {
  const std::vector<SupportThreadMessage> messages = thread(state.range(0));
  const auto calendar = icuCalendar();
  for (auto _ : state) benchmark::DoNotOptimize(rowsByHand(messages, *calendar));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ThreadRowsByHandWithOneICUCalendar)->Arg(10)->Arg(10000);

}  // namespace
