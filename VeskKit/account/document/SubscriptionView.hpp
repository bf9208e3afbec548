#pragma once

// The account's subscription, as the account screen and the paywall read it.
//
// JSON form, read strictly: "id", "status", "plan" (text), "max_devices"
// (64-bit integer), "started_at" (a date by the decoder's rule), "active",
// "auto_renew", "cancel_at_period_end" (truth values) required; "period",
// "provider", "next_charge_currency" (text) and "next_charge_minor" (64-bit
// integer) may be missing or null. "expires_at" and "current_period_end" are
// read as text: missing, null or empty is none, anything else must be RFC
// 3339 (with a fraction of a second or without) or fails at its key with
// "expected RFC 3339 date, got " and the quoted text. Written in declaration
// order, every date through the encoder's date rule, absent members left out.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class SubscriptionView {
 public:
  SubscriptionView(std::string id, std::string status, std::string plan, std::optional<std::string> period,
                   std::optional<std::string> provider, std::int64_t maxDevices, Date startedAt,
                   std::optional<Date> expiresAt, std::optional<Date> currentPeriodEnd, bool active, bool autoRenew,
                   bool cancelAtPeriodEnd, std::optional<std::int64_t> nextChargeMinor,
                   std::optional<std::string> nextChargeCurrency);

  const std::string& id() const { return id_; }
  // The subscription's state word ("payment_hold", "payment_grace", ...).
  const std::string& status() const { return status_; }
  const std::string& plan() const { return plan_; }
  // A billing period word (BillingPeriod), as sent.
  const std::optional<std::string>& period() const { return period_; }
  // The payment provider word, as sent.
  const std::optional<std::string>& provider() const { return provider_; }
  std::int64_t maxDevices() const { return maxDevices_; }
  Date startedAt() const { return startedAt_; }
  const std::optional<Date>& expiresAt() const { return expiresAt_; }
  const std::optional<Date>& currentPeriodEnd() const { return currentPeriodEnd_; }
  bool active() const { return active_; }
  bool autoRenew() const { return autoRenew_; }
  bool cancelAtPeriodEnd() const { return cancelAtPeriodEnd_; }
  // The next charge in minor units of nextChargeCurrency.
  const std::optional<std::int64_t>& nextChargeMinor() const { return nextChargeMinor_; }
  // An ISO 4217 code, as sent.
  const std::optional<std::string>& nextChargeCurrency() const { return nextChargeCurrency_; }

  // Member by member; texts as Unicode text, dates by value.
  friend bool operator==(const SubscriptionView& a, const SubscriptionView& b);

 private:
  std::string id_;
  std::string status_;
  std::string plan_;
  std::optional<std::string> period_;
  std::optional<std::string> provider_;
  std::int64_t maxDevices_;
  Date startedAt_;
  std::optional<Date> expiresAt_;
  std::optional<Date> currentPeriodEnd_;
  bool active_;
  bool autoRenew_;
  bool cancelAtPeriodEnd_;
  std::optional<std::int64_t> nextChargeMinor_;
  std::optional<std::string> nextChargeCurrency_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SubscriptionView> {
  static SubscriptionView decode(const Decoder& d);
  static Value encode(const SubscriptionView& subscription, const Encoder& e);
};

}  // namespace vesk::platform::json
