#pragma once

// The control plane's answer to the gift checkout call: the store product
// and account reference of an in-app gift purchase, and for a checkout
// finished on the web its address and session id.
//
// JSON form: "product_id", "account_ref", "period" (text, required); "url",
// "session_id" (text, optional: absent and null read as absent, written
// only when present).

#include <optional>
#include <string>

#include "platform/core/JSON.hpp"
#include "platform/core/UUID.hpp"

namespace vesk {

class GiftCheckoutResponse {
 public:
  // What an in-app gift purchase is made with.
  struct Correlation {
    std::string productID;
    platform::UUID accountRef;

    friend bool operator==(const Correlation&, const Correlation&) = default;
  };

  GiftCheckoutResponse(std::string productID, std::string accountRef, std::string period,
                       std::optional<std::string> url, std::optional<std::string> sessionID)
      : productID_(std::move(productID)),
        accountRef_(std::move(accountRef)),
        period_(std::move(period)),
        url_(std::move(url)),
        sessionID_(std::move(sessionID)) {}

  const std::string& productID() const { return productID_; }
  const std::string& accountRef() const { return accountRef_; }
  const std::string& period() const { return period_; }
  // Carried for the app.
  const std::optional<std::string>& url() const { return url_; }
  // Names a web checkout in the checkout status call.
  const std::optional<std::string>& sessionID() const { return sessionID_; }

  // The product id unchanged and the parsed account reference, only when
  // the product id is a gift product (GiftRail::isGiftProduct) and the
  // reference is a UUID in its standard form; nothing otherwise.
  std::optional<Correlation> usableCorrelation() const;

  friend bool operator==(const GiftCheckoutResponse&, const GiftCheckoutResponse&) = default;

 private:
  std::string productID_;
  std::string accountRef_;
  std::string period_;
  std::optional<std::string> url_;
  std::optional<std::string> sessionID_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftCheckoutResponse> {
  static GiftCheckoutResponse decode(const Decoder& d);
  static Value encode(const GiftCheckoutResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
