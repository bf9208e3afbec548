#pragma once

// What deleting the account would end: whether a subscription is active,
// until when it is paid, the days that remain, whether billing stops by
// itself, and the stores in which the user must cancel by hand.
//
// JSON form, read strictly in this order: "has_active_subscription" (truth
// value), "paid_until" (a date by the decoder's rule; may be missing or
// null), "days_remaining" (64-bit integer), "billing_stops_automatically"
// (truth value), "cancel_in_store" (list of text; may be missing or null).
// Written in the same order, absent members left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class DeletionPreview {
 public:
  DeletionPreview(bool hasActiveSubscription, std::optional<Date> paidUntil, std::int64_t daysRemaining,
                  bool billingStopsAutomatically, std::optional<std::vector<std::string>> cancelInStore);

  bool hasActiveSubscription() const { return hasActiveSubscription_; }
  const std::optional<Date>& paidUntil() const { return paidUntil_; }
  std::int64_t daysRemaining() const { return daysRemaining_; }
  bool billingStopsAutomatically() const { return billingStopsAutomatically_; }
  // Store words as the control plane sends them.
  const std::optional<std::vector<std::string>>& cancelInStore() const { return cancelInStore_; }

  // Field by field; an empty store list differs from none.
  friend bool operator==(const DeletionPreview& a, const DeletionPreview& b);

 private:
  bool hasActiveSubscription_;
  std::optional<Date> paidUntil_;
  std::int64_t daysRemaining_;
  bool billingStopsAutomatically_;
  std::optional<std::vector<std::string>> cancelInStore_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeletionPreview> {
  static DeletionPreview decode(const Decoder& d);
  static Value encode(const DeletionPreview& preview, const Encoder& e);
};

}  // namespace vesk::platform::json
