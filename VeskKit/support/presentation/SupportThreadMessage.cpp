#include "VeskKit/support/presentation/SupportThreadMessage.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

SupportThreadMessage::SupportThreadMessage(std::string localID, std::string body, bool isFromCustomer,
                                           std::optional<Date> createdAt, SupportDeliveryStatus status)
    : localID(std::move(localID)), body(std::move(body)), isFromCustomer(isFromCustomer), createdAt(createdAt),
      status(status) {}

SupportThreadMessage::SupportThreadMessage(const CustomerMessage& message)
    : SupportThreadMessage(message.id, message.body, message.isFromCustomer(), message.createdAt,
                           SupportDeliveryStatus::sent) {}

bool operator==(const SupportThreadMessage& a, const SupportThreadMessage& b) {
  using platform::text::sameText;
  return sameText(a.localID, b.localID) && sameText(a.body, b.body) && a.isFromCustomer == b.isFromCustomer &&
         a.createdAt == b.createdAt && a.status == b.status;
}

}  // namespace vesk
