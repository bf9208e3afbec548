#pragma once

// What every reader of the kit's JSON wire and stored documents must hold:
// the decoder's error is the only refusal, and whatever is read can be
// written (unless a date lies outside the years the date text holds), read
// back and written again to the same text. Dates come back to the
// millisecond, so the caller compares values after taking each date from the
// second reading.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk::fuzzing {

template <class T>
std::optional<T> readWire(std::string_view bytes) {
  try {
    return VeskJSON::decoder().decode<T>(bytes);
  } catch (const platform::json::DecodingError&) {
    return std::nullopt;
  }
}

// True when the kit's date text can hold `date`: the years 0000 to 9999.
// An offset or a rounded fraction can carry a date read from such a text
// just outside them.
inline bool dateIsWritable(Date date) {
  const std::optional<std::string> text = VeskJSON::rfc3339String(date);
  if (text && !VeskJSON::rfc3339(*text)) std::abort();
  return text.has_value();
}

inline void expectSameToTheMillisecond(Date a, Date b) {
  if (std::fabs(a.timeIntervalSince(b)) > 0.0011) std::abort();
}

// The value written and read back; aborts when the text does not survive a
// second round. Nothing when a date in it cannot be written, which writing
// must then refuse with its own error.
template <class T>
std::optional<T> writtenAndReadBack(const T& value, bool datesWritable) {
  std::string first;
  try {
    first = VeskJSON::encoder().encode(value);
  } catch (const platform::json::EncodingError&) {
    if (datesWritable) std::abort();
    return std::nullopt;
  }
  if (!datesWritable) std::abort();
  std::optional<T> again = readWire<T>(first);
  if (!again) std::abort();
  if (VeskJSON::encoder().encode(*again) != first) std::abort();
  return again;
}

// The same for a value holding dates: `dates(value)` gives pointers to each
// of them, in an order that depends only on the value's shape. The value read
// back, with each date taken from it after checking it against the first
// reading's, must equal the first reading.
template <class T, class Dates>
void roundTrips(const T& value, Dates dates) {
  T expected = value;
  const std::vector<Date*> mine = dates(expected);
  bool writable = true;
  for (const Date* date : mine) writable = writable && dateIsWritable(*date);
  std::optional<T> again = writtenAndReadBack(value, writable);
  if (!again) return;
  const std::vector<Date*> theirs = dates(*again);
  if (mine.size() != theirs.size()) std::abort();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    expectSameToTheMillisecond(*theirs[i], *mine[i]);
    *mine[i] = *theirs[i];
  }
  if (!(*again == expected)) std::abort();
}

}  // namespace vesk::fuzzing
