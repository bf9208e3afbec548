#include "VeskKit/support/wire/TicketNumberLabel.hpp"

namespace vesk {

std::string ticketNumberLabel(std::optional<std::int64_t> number) {
  if (!number || *number <= 0) return "";
  return "#VK-" + std::to_string(*number);
}

}  // namespace vesk
