#pragma once

// The state of a ticket's thread screen, as the app drives it.

#include <optional>
#include <string_view>
#include <vector>

#include "VeskKit/support/presentation/SupportThreadMessage.hpp"
#include "VeskKit/support/wire/CustomerTicketDetail.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"

namespace vesk {

class SupportThreadState {
 public:
  enum class Kind { idle, loading, loaded, failed };

  static SupportThreadState idle() { return SupportThreadState(Kind::idle, std::nullopt, {}, std::nullopt); }
  static SupportThreadState loading() { return SupportThreadState(Kind::loading, std::nullopt, {}, std::nullopt); }
  static SupportThreadState loaded(CustomerTicketDetail detail, std::vector<SupportThreadMessage> messages) {
    return SupportThreadState(Kind::loaded, std::move(detail), std::move(messages), std::nullopt);
  }
  static SupportThreadState failed(SupportFailure failure) {
    return SupportThreadState(Kind::failed, std::nullopt, {}, failure);
  }

  Kind kind() const { return kind_; }
  // The ticket of `loaded`; none otherwise.
  const std::optional<CustomerTicketDetail>& detail() const { return detail_; }
  // The messages to show in `loaded`; empty otherwise.
  const std::vector<SupportThreadMessage>& messages() const { return messages_; }
  const std::optional<SupportFailure>& failure() const { return failure_; }

  // Loaded, and the draft holds something besides white space and line
  // breaks. No length limits; the ticket's status plays no part.
  bool canSendReply(std::string_view draft) const;

  friend bool operator==(const SupportThreadState&, const SupportThreadState&) = default;

 private:
  SupportThreadState(Kind kind, std::optional<CustomerTicketDetail> detail, std::vector<SupportThreadMessage> messages,
                     std::optional<SupportFailure> failure)
      : kind_(kind), detail_(std::move(detail)), messages_(std::move(messages)), failure_(std::move(failure)) {}

  Kind kind_;
  std::optional<CustomerTicketDetail> detail_;
  std::vector<SupportThreadMessage> messages_;
  std::optional<SupportFailure> failure_;
};

}  // namespace vesk
