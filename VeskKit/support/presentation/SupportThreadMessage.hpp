#pragma once

// One message of a ticket's thread as the screen shows it: a stored message
// of the control plane's, or one of the user's own that exists only on the
// device while it is being sent or after sending failed.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/support/wire/CustomerMessage.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

enum class SupportDeliveryStatus { sent, pending, failed };

template <>
struct EnumerationWords<SupportDeliveryStatus> {
  static constexpr std::string_view typeName = "SupportDeliveryStatus";
  static constexpr std::array<std::pair<SupportDeliveryStatus, std::string_view>, 3> table = {{
      {SupportDeliveryStatus::sent, "sent"},
      {SupportDeliveryStatus::pending, "pending"},
      {SupportDeliveryStatus::failed, "failed"},
  }};
};

struct SupportThreadMessage {
  // The control plane's message id, or one the app made for a local message.
  std::string localID;
  std::string body;
  bool isFromCustomer;
  // None for a message not stored yet.
  std::optional<Date> createdAt;
  SupportDeliveryStatus status;

  SupportThreadMessage(std::string localID, std::string body, bool isFromCustomer, std::optional<Date> createdAt,
                       SupportDeliveryStatus status);
  // A stored message: its id, body and date, from the customer exactly when
  // its author is "customer", and `sent`.
  explicit SupportThreadMessage(const CustomerMessage& message);

  const std::string& id() const { return localID; }

  // Member by member, texts as Unicode text, dates by instant.
  friend bool operator==(const SupportThreadMessage& a, const SupportThreadMessage& b);
};

}  // namespace vesk
