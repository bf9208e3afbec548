#pragma once

// What a support ticket is about, as the contact calls send it. Written and
// read as its word; reading any other word, or a value that is not a
// string, fails.

#include <array>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class SupportTicketKind { question, bug, feedback };

template <>
struct EnumerationWords<SupportTicketKind> {
  static constexpr std::string_view typeName = "SupportTicketKind";
  static constexpr std::array<std::pair<SupportTicketKind, std::string_view>, 3> table = {{
      {SupportTicketKind::question, "question"},
      {SupportTicketKind::bug, "bug"},
      {SupportTicketKind::feedback, "feedback"},
  }};
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportTicketKind> : StrictWordCoding<SupportTicketKind> {};

}  // namespace vesk::platform::json
