#pragma once

// What every reader of the kit's JSON wire and stored documents must hold:
// the decoder's error is the only refusal, and whatever is read can be
// written, read back and written again to the same text. Dates come back to
// the millisecond, so the caller compares values after taking each date from
// the second reading.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

// True when the kit's date text of `date` reads back. It does not for
// instants outside the years 0000 to 9999, which an offset or a rounded
// fraction can reach from a text that was inside them.
inline bool dateTextReadsBack(Date date) {
  return VeskJSON::rfc3339(VeskJSON::rfc3339String(date)).has_value();
}

inline void expectSameToTheMillisecond(Date a, Date b) {
  if (std::fabs(a.timeIntervalSince(b)) > 0.0011) std::abort();
}

// The value written and read back; aborts when writing throws or the text
// does not survive a second round. Nothing when a date in it cannot be
// written readably (see dateTextReadsBack).
template <class T>
std::optional<T> writtenAndReadBack(const T& value, bool datesReadBack) {
  const std::string first = VeskJSON::encoder().encode(value);
  std::optional<T> again = readWire<T>(first);
  if (!again) {
    if (!datesReadBack) return std::nullopt;
    std::abort();
  }
  if (VeskJSON::encoder().encode(*again) != first) std::abort();
  return again;
}

}  // namespace vesk::fuzzing
