#pragma once

// The subscription card of the account screen, filled by AccountPresentation.
// Every text is a key except the price, which is finished text.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "VeskKit/account/document/CaseLists.hpp"
#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/Date.hpp"

namespace vesk {

class AccountSubscriptionCard {
 public:
  // Raw words equal to the case names; see EnumerationWords below.
  enum class Status { active, ending, expired, none, paymentIssue, paymentFailed, pending };

  AccountSubscriptionCard(Status status, VeskStringKey planTitleKey, std::optional<VeskStringKey> planPeriodKey,
                          VeskStringKey statusLineKey, std::optional<Date> statusLineDate,
                          std::optional<VeskStringKey> badgeKey, std::optional<std::string> priceAmount,
                          std::optional<VeskStringKey> pricePeriodKey, std::optional<VeskStringKey> paymentKey,
                          std::optional<VeskStringKey> actionKey, std::optional<VeskStringKey> starsNoteKey,
                          bool showsStarsCancelHint);

  Status status() const { return status_; }
  VeskStringKey planTitleKey() const { return planTitleKey_; }
  // The billing period under the title.
  const std::optional<VeskStringKey>& planPeriodKey() const { return planPeriodKey_; }
  VeskStringKey statusLineKey() const { return statusLineKey_; }
  // The date the status line speaks of.
  const std::optional<Date>& statusLineDate() const { return statusLineDate_; }
  const std::optional<VeskStringKey>& badgeKey() const { return badgeKey_; }
  // The next charge, formatted.
  const std::optional<std::string>& priceAmount() const { return priceAmount_; }
  // The renewal period that goes with the price.
  const std::optional<VeskStringKey>& pricePeriodKey() const { return pricePeriodKey_; }
  // How the subscription is paid.
  const std::optional<VeskStringKey>& paymentKey() const { return paymentKey_; }
  // The card's button.
  const std::optional<VeskStringKey>& actionKey() const { return actionKey_; }
  // The note for subscriptions paid with Telegram Stars.
  const std::optional<VeskStringKey>& starsNoteKey() const { return starsNoteKey_; }
  // The hint on cancelling a renewing Telegram Stars subscription.
  bool showsStarsCancelHint() const { return showsStarsCancelHint_; }

  // The two members the app may change after the card is made.
  void setStarsNoteKey(std::optional<VeskStringKey> key) { starsNoteKey_ = key; }
  void setShowsStarsCancelHint(bool shows) { showsStarsCancelHint_ = shows; }

  friend bool operator==(const AccountSubscriptionCard&, const AccountSubscriptionCard&) = default;

 private:
  Status status_;
  VeskStringKey planTitleKey_;
  std::optional<VeskStringKey> planPeriodKey_;
  VeskStringKey statusLineKey_;
  std::optional<Date> statusLineDate_;
  std::optional<VeskStringKey> badgeKey_;
  std::optional<std::string> priceAmount_;
  std::optional<VeskStringKey> pricePeriodKey_;
  std::optional<VeskStringKey> paymentKey_;
  std::optional<VeskStringKey> actionKey_;
  std::optional<VeskStringKey> starsNoteKey_;
  bool showsStarsCancelHint_;
};

// A status from its word is enumerationFromWord<AccountSubscriptionCard::Status>:
// exactly (case-sensitively) one of the case names, none for any other text.
template <>
struct EnumerationWords<AccountSubscriptionCard::Status> {
  using Status = AccountSubscriptionCard::Status;
  static constexpr std::string_view typeName = "Status";
  static constexpr std::array<std::pair<Status, std::string_view>, 7> table = {{
      {Status::active, "active"},
      {Status::ending, "ending"},
      {Status::expired, "expired"},
      {Status::none, "none"},
      {Status::paymentIssue, "paymentIssue"},
      {Status::paymentFailed, "paymentFailed"},
      {Status::pending, "pending"},
  }};
};

template <>
inline std::span<const AccountSubscriptionCard::Status> allCases<AccountSubscriptionCard::Status>() {
  return enumerationCases<AccountSubscriptionCard::Status>;
}

}  // namespace vesk
