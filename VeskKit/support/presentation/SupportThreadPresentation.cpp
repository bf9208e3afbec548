#include "VeskKit/support/presentation/SupportThreadPresentation.hpp"

namespace vesk {

std::optional<SupportDayLabel> SupportThreadRow::daySeparator() const {
  return daySeparator(Date::now(), platform::Calendar::current());
}

std::optional<SupportDayLabel> SupportThreadRow::daySeparator(Date now, const platform::Calendar& calendar) const {
  if (!showsDaySeparator || !message.createdAt) return std::nullopt;
  return SupportDayLabel(*message.createdAt, now, calendar);
}

VeskStringKey SupportThreadRow::authorKey() const {
  return message.isFromCustomer ? VeskStringKey::tickets_author_you : VeskStringKey::tickets_author_support;
}

bool SupportThreadRow::showsTime() const {
  return message.status == SupportDeliveryStatus::sent && message.createdAt.has_value();
}

std::vector<SupportThreadRow> SupportThreadPresentation::rows(const std::vector<SupportThreadMessage>& messages,
                                                              const platform::Calendar& calendar) {
  std::vector<SupportThreadRow> out;
  out.reserve(messages.size());
  const SupportThreadMessage* previous = nullptr;
  for (const SupportThreadMessage& message : messages) {
    bool separator = false;
    if (previous == nullptr) {
      separator = message.createdAt.has_value();
    } else if (message.createdAt && previous->createdAt) {
      separator = !calendar.isDateInSameDay(*previous->createdAt, *message.createdAt);
    }
    const bool author = separator || previous == nullptr || previous->isFromCustomer != message.isFromCustomer;
    out.push_back({message, separator, author});
    previous = &message;
  }
  return out;
}

}  // namespace vesk
