#pragma once

// The text shown for a ticket's number.

#include <cstdint>
#include <optional>
#include <string>

namespace vesk {

// "#VK-" and the number in plain decimal digits ("#VK-42"); the empty text
// for an absent, zero or negative number.
std::string ticketNumberLabel(std::optional<std::int64_t> number);

}  // namespace vesk
