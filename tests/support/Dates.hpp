#pragma once

// Dates for fixtures.

#include <string>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Date.hpp"

namespace vesk::testing {

// A date written as the server writes it ("2026-02-28T09:00:00Z"). The text
// must be valid.
inline Date at(const char* text) { return *VeskJSON::rfc3339(text); }

// A date as the server writes it. The date must be writable.
inline std::string stamp(Date date) { return *VeskJSON::rfc3339String(date); }

// A fixed moment, 2030-03-17T17:46:40Z.
inline const Date t0 = Date::fromUnixSeconds(1'900'000'000);

}  // namespace vesk::testing
