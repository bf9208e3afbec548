#pragma once

// The body of the checkout call, which opens a checkout for a plan's
// billing SKU before an in-app store purchase.
//
// JSON form: "product_sku" and "provider" (text, required, always written),
// "terms_version" (text, written only when present; absent and null both
// read as absent).

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

class CheckoutRequest {
 public:
  static constexpr std::string_view path = "/v1/me/checkout";
  // The provider word of the app store's purchases.
  static constexpr std::string_view appleProvider = "apple";

  CheckoutRequest(std::string productSKU, std::string provider, std::optional<std::string> termsVersion)
      : productSKU_(std::move(productSKU)), provider_(std::move(provider)), termsVersion_(std::move(termsVersion)) {}

  const std::string& productSKU() const { return productSKU_; }
  const std::string& provider() const { return provider_; }
  const std::optional<std::string>& termsVersion() const { return termsVersion_; }

  friend bool operator==(const CheckoutRequest&, const CheckoutRequest&) = default;

 private:
  std::string productSKU_;
  std::string provider_;
  std::optional<std::string> termsVersion_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CheckoutRequest> {
  static CheckoutRequest decode(const Decoder& d);
  static Value encode(const CheckoutRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
