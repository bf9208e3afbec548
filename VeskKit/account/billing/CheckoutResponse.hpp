#pragma once

// The control plane's answer to the checkout call: how the checkout goes on
// and, for an in-app purchase, the store product and the account reference
// the purchase is made with.
//
// JSON form: "kind" (text, required); "redirect_url", "in_app_token",
// "account_ref" (text, optional: absent and null read as absent, written
// only when present).

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"
#include "platform/core/UUID.hpp"

namespace vesk {

class CheckoutResponse {
 public:
  // The one kind the kit reads: an in-app store purchase.
  static constexpr std::string_view inAppTokenKind = "in_app_token";

  // What an in-app store purchase is made with.
  struct Correlation {
    std::string storeProductID;
    platform::UUID accountRef;

    friend bool operator==(const Correlation&, const Correlation&) = default;
  };

  CheckoutResponse(std::string kind, std::optional<std::string> redirectURL, std::optional<std::string> inAppToken,
                   std::optional<std::string> accountRef)
      : kind_(std::move(kind)),
        redirectURL_(std::move(redirectURL)),
        inAppToken_(std::move(inAppToken)),
        accountRef_(std::move(accountRef)) {}

  const std::string& kind() const { return kind_; }
  // Carried for the app; not read here.
  const std::optional<std::string>& redirectURL() const { return redirectURL_; }
  const std::optional<std::string>& inAppToken() const { return inAppToken_; }
  const std::optional<std::string>& accountRef() const { return accountRef_; }

  // The token as the store product id and the parsed account reference,
  // only when the kind is exactly "in_app_token", the token is present and
  // not empty, and the reference is a UUID in its standard form; nothing
  // otherwise (no in-app purchase is offered).
  std::optional<Correlation> usableCorrelation() const;

  friend bool operator==(const CheckoutResponse&, const CheckoutResponse&) = default;

 private:
  std::string kind_;
  std::optional<std::string> redirectURL_;
  std::optional<std::string> inAppToken_;
  std::optional<std::string> accountRef_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CheckoutResponse> {
  static CheckoutResponse decode(const Decoder& d);
  static Value encode(const CheckoutResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
