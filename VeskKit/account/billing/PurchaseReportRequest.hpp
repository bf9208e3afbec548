#pragma once

// The body of a purchase report: the store's purchase token.
//
// JSON form: "purchase_token" (text, required, always written).

#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

class PurchaseReportRequest {
 public:
  // The provider word of the store purchases this kit settles.
  static constexpr std::string_view appleProvider = "apple";

  // "/v1/me/purchases/" followed by the provider as one path segment,
  // percent-encoded by the URL layer's segment encoder with the path
  // characters ("apple" gives "/v1/me/purchases/apple"; "/" and "." or ".."
  // alone are escaped). The text is already encoded: it is the encoded path
  // of the URL sent, never handed to a path encoder again.
  static std::string path(std::string_view provider);

  explicit PurchaseReportRequest(std::string purchaseToken) : purchaseToken_(std::move(purchaseToken)) {}

  const std::string& purchaseToken() const { return purchaseToken_; }

  friend bool operator==(const PurchaseReportRequest&, const PurchaseReportRequest&) = default;

 private:
  std::string purchaseToken_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<PurchaseReportRequest> {
  static PurchaseReportRequest decode(const Decoder& d);
  static Value encode(const PurchaseReportRequest& request, const Encoder& e);
};

}  // namespace vesk::platform::json
