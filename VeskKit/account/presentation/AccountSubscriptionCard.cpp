#include "VeskKit/account/presentation/AccountSubscriptionCard.hpp"

namespace vesk {

AccountSubscriptionCard::AccountSubscriptionCard(
    Status status, VeskStringKey planTitleKey, std::optional<VeskStringKey> planPeriodKey, VeskStringKey statusLineKey,
    std::optional<Date> statusLineDate, std::optional<VeskStringKey> badgeKey, std::optional<std::string> priceAmount,
    std::optional<VeskStringKey> pricePeriodKey, std::optional<VeskStringKey> paymentKey,
    std::optional<VeskStringKey> actionKey, std::optional<VeskStringKey> starsNoteKey, bool showsStarsCancelHint)
    : status_(status),
      planTitleKey_(planTitleKey),
      planPeriodKey_(planPeriodKey),
      statusLineKey_(statusLineKey),
      statusLineDate_(statusLineDate),
      badgeKey_(badgeKey),
      priceAmount_(std::move(priceAmount)),
      pricePeriodKey_(pricePeriodKey),
      paymentKey_(paymentKey),
      actionKey_(actionKey),
      starsNoteKey_(starsNoteKey),
      showsStarsCancelHint_(showsStarsCancelHint) {}

}  // namespace vesk
