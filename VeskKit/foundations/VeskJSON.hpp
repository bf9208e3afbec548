#pragma once

// How the kit writes and reads dates in JSON: RFC 3339 text, written with
// milliseconds and read with or without a fraction. Control-plane bodies, the
// stored session, the stored tunnel configuration and the tunnel messages are
// coded with these coders; the widget snapshot and the preferences file are not.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk::VeskJSON {

// A new decoder whose only changed setting is its date rule,
// decodeRFC3339Date(from:). Safe from any thread.
platform::json::JSONDecoder decoder();

// A new encoder whose only changed setting is its date rule,
// encodeRFC3339Date(_:to:). Safe from any thread.
platform::json::JSONEncoder encoder();

// An internet date-time with a fraction of a second, else without one; none
// when the text is neither. The zone is "Z" or a signed "+hh:mm" offset.
std::optional<Date> rfc3339(std::string_view text);

// The date in UTC with milliseconds, e.g. "2024-05-01T12:00:00.000Z". Finer
// parts of a second are dropped, not rounded. None for a date the form cannot
// hold: one outside the four-digit years, 0000-01-01T00:00:00.000Z to
// 9999-12-31T23:59:59.999Z, and a non-finite one.
std::optional<std::string> rfc3339String(Date date);

// The decoder's date rule on its own: one JSON string parsed by rfc3339();
// a string that parses in neither form is a data-corrupted error
// ("expected RFC 3339 date, got " and the quoted text) at the date's path.
Date decodeRFC3339Date(const platform::json::Decoder& decoder);

// The encoder's date rule on its own: one JSON string, rfc3339String(). A date
// it cannot write is an EncodingError at the date's path, so a body never
// carries a date that reads back as another or not at all.
void encodeRFC3339Date(Date date, platform::json::Encoder& encoder);

}  // namespace vesk::VeskJSON
