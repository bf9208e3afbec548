#include "VeskKit/account/document/DeletionPreview.hpp"

#include <utility>

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

DeletionPreview::DeletionPreview(bool hasActiveSubscription, std::optional<Date> paidUntil, std::int64_t daysRemaining,
                                 bool billingStopsAutomatically, std::optional<std::vector<std::string>> cancelInStore)
    : hasActiveSubscription_(hasActiveSubscription),
      paidUntil_(paidUntil),
      daysRemaining_(daysRemaining),
      billingStopsAutomatically_(billingStopsAutomatically),
      cancelInStore_(std::move(cancelInStore)) {}

bool operator==(const DeletionPreview& a, const DeletionPreview& b) {
  return a.hasActiveSubscription_ == b.hasActiveSubscription_ && a.paidUntil_ == b.paidUntil_ &&
         a.daysRemaining_ == b.daysRemaining_ && a.billingStopsAutomatically_ == b.billingStopsAutomatically_ &&
         views::sameText(a.cancelInStore_, b.cancelInStore_);
}

}  // namespace vesk

namespace vesk::platform::json {

DeletionPreview Coding<DeletionPreview>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  const auto hasActiveSubscription = k.decode<bool>("has_active_subscription");
  const auto paidUntil = k.decodeIfPresent<Date>("paid_until");
  const auto daysRemaining = k.decode<std::int64_t>("days_remaining");
  const auto billingStopsAutomatically = k.decode<bool>("billing_stops_automatically");
  auto cancelInStore = k.decodeIfPresent<std::vector<std::string>>("cancel_in_store");
  return DeletionPreview(hasActiveSubscription, paidUntil, daysRemaining, billingStopsAutomatically,
                         std::move(cancelInStore));
}

Value Coding<DeletionPreview>::encode(const DeletionPreview& preview, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("has_active_subscription", preview.hasActiveSubscription());
  k.encodeIfPresent("paid_until", preview.paidUntil());
  k.encode("days_remaining", preview.daysRemaining());
  k.encode("billing_stops_automatically", preview.billingStopsAutomatically());
  k.encodeIfPresent("cancel_in_store", preview.cancelInStore());
  return k.take();
}

}  // namespace vesk::platform::json
