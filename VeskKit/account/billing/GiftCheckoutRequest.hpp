#pragma once

// The body of the gift checkout call.
//
// JSON form: "provider", "period" (text, required, always written).

#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

class GiftCheckoutRequest {
 public:
  static constexpr std::string_view path = "/v1/me/gifts/checkout";

  GiftCheckoutRequest(std::string provider, std::string period)
      : provider_(std::move(provider)), period_(std::move(period)) {}

  const std::string& provider() const { return provider_; }
  const std::string& period() const { return period_; }

  friend bool operator==(const GiftCheckoutRequest&, const GiftCheckoutRequest&) = default;

 private:
  std::string provider_;
  std::string period_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftCheckoutRequest> {
  static GiftCheckoutRequest decode(const Decoder& d);
  static Value encode(const GiftCheckoutRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
