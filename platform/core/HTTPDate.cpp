/*
 * Turns the text of an HTTP date into an instant, or into nothing. The text is trimmed and offered
 * to one reader per form, and each starts a fresh Cursor at its beginning, so what a failed reader
 * consumed does not affect the next. A reader checks layout and collects Fields, while instant()
 * alone checks ranges and the calendar and counts the seconds.
 */
#include "platform/core/HTTPDate.hpp"

#include <array>
#include <chrono>

#include <date/date.h>

namespace vesk::platform {

namespace {

constexpr std::array<std::string_view, 7> shortDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> longDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
// Order matters: month() derives the month's number from the position here, whereas the position
// of a day name is ignored.
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text left to right; every step fails once anything is amiss.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  // Consumes the text only on a match. When less text is left than expected, substr gives a
  // shorter view, which compares unequal.
  bool literal(std::string_view expected) {
    if (text_.substr(0, expected.size()) != expected) return false;
    text_.remove_prefix(expected.size());
    return true;
  }

  // One name of the list; the longest match is not needed, as no name is a
  // prefix of another in either list.
  template <std::size_t N>
  std::optional<int> name(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (literal(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
  }

  // Takes exactly this many digits or consumes nothing; signs and blanks are refused. Callers ask
  // for at most four, so the value stays far within an int.
  std::optional<int> digits(std::size_t count) {
    if (text_.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(count);
    return value;
  }

  bool atEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

struct Fields {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A failure may leave the cursor partway through the time, so the caller has to give up the whole
// form.
bool timeOfDay(Cursor& c, Fields& f) {
  const auto h = c.digits(2);
  if (!h || !c.literal(":")) return false;
  const auto m = c.digits(2);
  if (!m || !c.literal(":")) return false;
  const auto s = c.digits(2);
  if (!s) return false;
  f.hour = *h;
  f.minute = *m;
  f.second = *s;
  return true;
}

bool month(Cursor& c, Fields& f) {
  const auto m = c.name(months);
  if (!m) return false;
  f.month = *m + 1;
  return true;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<Fields> fixedForm(std::string_view text) {
  Cursor c(text);
  Fields f;
  if (!c.name(shortDays) || !c.literal(", ")) return std::nullopt;
  const auto day = c.digits(2);
  if (!day || !c.literal(" ") || !month(c, f) || !c.literal(" ")) return std::nullopt;
  const auto year = c.digits(4);
  if (!year || !c.literal(" ") || !timeOfDay(c, f) || !c.literal(" GMT") || !c.atEnd()) return std::nullopt;
  f.day = *day;
  f.year = *year;
  return f;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<Fields> rfc850Form(std::string_view text) {
  Cursor c(text);
  Fields f;
  if (!c.name(longDays) || !c.literal(", ")) return std::nullopt;
  const auto day = c.digits(2);
  if (!day || !c.literal("-") || !month(c, f) || !c.literal("-")) return std::nullopt;
  const auto year = c.digits(2);
  if (!year || !c.literal(" ") || !timeOfDay(c, f) || !c.literal(" GMT") || !c.atEnd()) return std::nullopt;
  f.day = *day;
  f.year = *year < 70 ? 2000 + *year : 1900 + *year;
  return f;
}

// "Sun Nov  6 08:49:37 1994"
std::optional<Fields> asctimeForm(std::string_view text) {
  Cursor c(text);
  Fields f;
  if (!c.name(shortDays) || !c.literal(" ") || !month(c, f) || !c.literal(" ")) return std::nullopt;
  // The separating space is already consumed, so a second one is padding: "Nov  6" reads one
  // digit, "Nov 16" two. "Nov  16" reads 1 and then fails on the missing space.
  const auto day = c.literal(" ") ? c.digits(1) : c.digits(2);
  if (!day || !c.literal(" ") || !timeOfDay(c, f) || !c.literal(" ")) return std::nullopt;
  const auto year = c.digits(4);
  if (!year || !c.atEnd()) return std::nullopt;
  f.day = *day;
  f.year = *year;
  return f;
}

std::optional<Date> instant(const Fields& f) {
  if (f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  const date::year_month_day ymd{date::year{f.year}, date::month{static_cast<unsigned>(f.month)},
                                 date::day{static_cast<unsigned>(f.day)}};
  // Must come before sys_days, which would roll 31 November over to 1 December.
  if (!ymd.ok()) return std::nullopt;
  const auto days = date::sys_days(ymd).time_since_epoch().count();
  // For 06 Nov 1994 08:49:37, 9075 days give 784080000 and the time adds 31777, making 784111777.
  // Days before 1970 count negative.
  const double seconds = static_cast<double>(days) * 86400.0 + f.hour * 3600.0 + f.minute * 60.0 + f.second;
  return Date::fromUnixSeconds(seconds);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<Date> parseHTTPDate(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  for (const auto form : {fixedForm, rfc850Form, asctimeForm}) {
    // The first form that fits decides, even if its date is impossible; no text fits two forms, as
    // they differ right after the first three letters.
    if (const auto fields = form(text)) return instant(*fields);
  }
  return std::nullopt;
}

}  // namespace vesk::platform
