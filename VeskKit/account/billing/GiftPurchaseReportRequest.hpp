#pragma once

// The body of a gift purchase report: the store product and purchase token.
//
// JSON form: "product_id", "purchase_token" (text, required, always
// written).

#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

class GiftPurchaseReportRequest {
 public:
  // "/v1/me/gifts/" followed by the provider as one path segment,
  // percent-encoded by the URL layer's segment encoder with the path
  // characters ("apple" gives "/v1/me/gifts/apple"). Already encoded: the
  // encoded path of the URL sent, never handed to a path encoder again.
  static std::string path(std::string_view provider);

  GiftPurchaseReportRequest(std::string productID, std::string purchaseToken)
      : productID_(std::move(productID)), purchaseToken_(std::move(purchaseToken)) {}

  const std::string& productID() const { return productID_; }
  const std::string& purchaseToken() const { return purchaseToken_; }

  friend bool operator==(const GiftPurchaseReportRequest&, const GiftPurchaseReportRequest&) = default;

 private:
  std::string productID_;
  std::string purchaseToken_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<GiftPurchaseReportRequest> {
  static GiftPurchaseReportRequest decode(const Decoder& d);
  static Value encode(const GiftPurchaseReportRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
