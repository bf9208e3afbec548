#pragma once

// One plan the paywall offers, as the app fills it in from its store
// products; the kit never makes one itself.

#include <optional>
#include <string>

#include "VeskKit/account/billing/PaywallPeriod.hpp"
#include "platform/core/CurrencyFormatStyle.hpp"
#include "platform/core/Decimal.hpp"

namespace vesk {

class PaywallPlan {
 public:
  PaywallPlan(std::string id, std::string displayPrice, std::optional<PaywallPeriod> period,
              std::optional<std::string> sku, platform::Decimal priceValue,
              platform::CurrencyFormatStyle priceFormatStyle)
      : id_(std::move(id)),
        displayPrice_(std::move(displayPrice)),
        period_(period),
        sku_(std::move(sku)),
        priceValue_(priceValue),
        priceFormatStyle_(std::move(priceFormatStyle)) {}

  // The plan's identity in the list; a selection names a plan by it.
  const std::string& id() const { return id_; }
  // The price as shown.
  const std::string& displayPrice() const { return displayPrice_; }
  // A plan without a period is never chosen by period.
  const std::optional<PaywallPeriod>& period() const { return period_; }
  // The control plane's billing SKU, when the app knows it.
  const std::optional<std::string>& sku() const { return sku_; }
  const platform::Decimal& priceValue() const { return priceValue_; }
  // How priceValue is written.
  const platform::CurrencyFormatStyle& priceFormatStyle() const { return priceFormatStyle_; }

  friend bool operator==(const PaywallPlan&, const PaywallPlan&) = default;

 private:
  std::string id_;
  std::string displayPrice_;
  std::optional<PaywallPeriod> period_;
  std::optional<std::string> sku_;
  platform::Decimal priceValue_;
  platform::CurrencyFormatStyle priceFormatStyle_;
};

}  // namespace vesk
