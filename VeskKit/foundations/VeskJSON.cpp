#include "VeskKit/foundations/VeskJSON.hpp"

#include <cmath>
#include <cstdint>

#include <date/date.h>
#include <fmt/format.h>

#include "platform/core/Text.hpp"

namespace vesk::VeskJSON {

namespace {

// The parse is our own strict code and keeps no shared state, so unlike a
// shared platform formatter it needs no lock.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool digits(std::size_t count, int& out) {
    if (pos_ + count > text_.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    out = value;
    return true;
  }
  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool atEnd() const { return pos_ == text_.size(); }

  // The digits of a fraction after the dot, 1 to 9 of them, as nanoseconds.
  bool fraction(std::int64_t& nanos) {
    std::size_t count = 0;
    std::int64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (++count > 9) return false;
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    for (std::size_t i = count; i < 9; ++i) value *= 10;
    nanos = value;
    return count > 0;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The one sum that turns a whole second and a fraction into a date, shared by
// the parse and the writer: the writer asks what its own text would read as.
double unixSecondsOf(std::int64_t wholeSeconds, std::int64_t nanos) {
  return static_cast<double>(wholeSeconds) + static_cast<double>(nanos) / 1e9;
}

std::optional<Date> parse(std::string_view text, bool withFraction) {
  Scanner s(text);
  int year, month, day, hour, minute, second;
  if (!(s.digits(4, year) && s.literal('-') && s.digits(2, month) && s.literal('-') && s.digits(2, day) &&
        s.literal('T') && s.digits(2, hour) && s.literal(':') && s.digits(2, minute) && s.literal(':') &&
        s.digits(2, second))) {
    return std::nullopt;
  }
  std::int64_t fraction = 0;
  if (withFraction) {
    if (!(s.literal('.') && s.fraction(fraction))) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (s.literal('Z')) {
  } else if (s.peek('+') || s.peek('-')) {
    const int sign = s.literal('-') ? -1 : (s.literal('+'), 1);
    int offsetHours, offsetMinutes;
    if (!(s.digits(2, offsetHours) && s.literal(':') && s.digits(2, offsetMinutes))) return std::nullopt;
    if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  } else {
    return std::nullopt;
  }
  if (!s.atEnd()) return std::nullopt;

  const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                 date::day{static_cast<unsigned>(day)}};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::int64_t days = date::sys_days(ymd).time_since_epoch().count();
  const std::int64_t wholeSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  return Date::fromUnixSeconds(unixSecondsOf(wholeSeconds, fraction));
}

// The first and the last whole second of the four-digit years, seconds since
// 1970: 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr std::int64_t firstWritableSecond = -62167219200;
constexpr std::int64_t lastWritableSecond = 253402300799;

}  // namespace

platform::json::JSONDecoder decoder() {
  platform::json::JSONDecoder d;
  d.options.dateDecoding = decodeRFC3339Date;
  return d;
}

platform::json::JSONEncoder encoder() {
  platform::json::JSONEncoder e;
  e.options.dateEncoding = encodeRFC3339Date;
  return e;
}

std::optional<Date> rfc3339(std::string_view text) {
  if (auto date = parse(text, true)) return date;
  return parse(text, false);
}

std::optional<std::string> rfc3339String(Date date) {
  // Whole seconds and the fraction are taken apart first so that far dates
  // keep their milliseconds, and the fraction is rounded to the microsecond
  // before it is cut, so that a millisecond held as a binary fraction slightly
  // below itself is not dropped to the one before. Far from 1970 a date holds
  // less than a microsecond, so the next millisecond is also taken whenever
  // its text would read as this date or an earlier one: a date read from a
  // text is then always written as that text. The range is checked before
  // anything is converted to an integer.
  const double unixSeconds = date.timeIntervalSince1970();
  if (!(unixSeconds >= static_cast<double>(firstWritableSecond) &&
        unixSeconds < static_cast<double>(lastWritableSecond) + 1)) {
    return std::nullopt;
  }
  const double floorSeconds = std::floor(unixSeconds);
  auto wholeSeconds = static_cast<std::int64_t>(floorSeconds);
  auto millis = static_cast<std::int64_t>(std::round((unixSeconds - floorSeconds) * 1e6)) / 1000;
  const double nextReading =
      Date::fromUnixSeconds(unixSecondsOf(wholeSeconds, (millis + 1) * 1'000'000)).timeIntervalSince1970();
  if (nextReading <= unixSeconds) millis += 1;
  if (millis >= 1000) {
    wholeSeconds += 1;
    millis -= 1000;
  }
  if (wholeSeconds > lastWritableSecond) return std::nullopt;
  const auto tp = date::sys_seconds(std::chrono::seconds(wholeSeconds));
  const auto day = date::floor<date::days>(tp);
  const date::year_month_day ymd(day);
  const date::hh_mm_ss<std::chrono::seconds> time(tp - day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count(), millis);
}

Date decodeRFC3339Date(const platform::json::Decoder& decoder) {
  const std::string text = decoder.decodeString();
  if (auto date = rfc3339(text)) return *date;
  throw decoder.dataCorrupted("expected RFC 3339 date, got " + platform::text::quotedDebug(text));
}

void encodeRFC3339Date(Date date, platform::json::Encoder& encoder) {
  auto text = rfc3339String(date);
  if (!text) {
    throw platform::json::EncodingError(
        encoder.codingPath(),
        fmt::format("Unable to encode Date ({} s since 1970) as an RFC 3339 date: only the years 0000 to 9999 "
                    "can be written.",
                    date.timeIntervalSince1970()));
  }
  encoder.setValue(std::move(*text));
}

}  // namespace vesk::VeskJSON
