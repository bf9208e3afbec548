#pragma once

// Where a support ticket stands. Read leniently: the value must be a string,
// and every word other than "resolved" and "closed" (compared exactly, so
// "Resolved" too) reads as `open`, so a status the control plane adds later
// shows as an open ticket. Creating a case from a word outside a decoder
// (enumerationFromWord) stays strict: only the three words give a case.

#include <array>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class SupportTicketStatus { open, resolved, closed };

template <>
struct EnumerationWords<SupportTicketStatus> {
  static constexpr std::string_view typeName = "SupportTicketStatus";
  static constexpr std::array<std::pair<SupportTicketStatus, std::string_view>, 3> table = {{
      {SupportTicketStatus::open, "open"},
      {SupportTicketStatus::resolved, "resolved"},
      {SupportTicketStatus::closed, "closed"},
  }};
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportTicketStatus> : LenientWordCoding<SupportTicketStatus, SupportTicketStatus::open> {};

}  // namespace vesk::platform::json
