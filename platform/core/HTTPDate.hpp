#pragma once

// HTTP dates (RFC 7231, section 7.1.1.1), read strictly by their grammar.

#include <optional>
#include <string_view>

#include "platform/core/Date.hpp"

namespace vesk::platform {

// The instant an HTTP date names, after trimming spaces and tabs at both
// ends; nothing for any other text. The three forms HTTP/1.1 allows, tried
// in this order:
//   "Tue, 15 Dec 2026 06:00:00 GMT"      the fixed form
//   "Tuesday, 15-Dec-26 06:00:00 GMT"    the obsolete RFC 850 form
//   "Tue Dec 15 06:00:00 2026"           the C library's asctime form (a
//                                        day below 10 as " 5" or "05")
// Day and month names are English and case-sensitive, the zone is "GMT",
// numbers have exactly the digits shown, and the date must exist in the
// Gregorian calendar (no 31 November, no second 60). The weekday must be a
// day name but is not checked against the date. A two-digit year 70 to 99
// is 1970 to 1999, 00 to 69 is 2000 to 2069.
std::optional<Date> parseHTTPDate(std::string_view text);

}  // namespace vesk::platform
