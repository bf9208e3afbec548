// Reads arbitrary bytes as every gift answer: the plan list, the checkout
// answer, the report answer and the checkout status. The decoder's error is
// the only refusal, what is read is written and read back to the same text,
// and a usable correlation needs a gift product and a UUID reference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "VeskKit/account/billing/GiftCheckoutResponse.hpp"
#include "VeskKit/account/billing/GiftCheckoutStatus.hpp"
#include "VeskKit/account/billing/GiftPlan.hpp"
#include "VeskKit/account/billing/GiftPurchaseReportResponse.hpp"
#include "VeskKit/account/billing/GiftRail.hpp"
#include "VeskKit/account/billing/GiftSessionID.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vesk::fuzzing::readWire;
  using vesk::fuzzing::writtenAndReadBack;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto plans = readWire<std::vector<vesk::GiftPlan>>(text)) {
    check(writtenAndReadBack(*plans, true) == plans);
  }
  if (const auto checkout = readWire<vesk::GiftCheckoutResponse>(text)) {
    check(writtenAndReadBack(*checkout, true) == checkout);
    if (const auto correlation = checkout->usableCorrelation()) {
      check(vesk::GiftRail::isGiftProduct(correlation->productID));
      check(vesk::platform::UUID::parse(checkout->accountRef()) == correlation->accountRef);
    }
    if (checkout->sessionID()) {
      if (const auto id = vesk::validatedGiftSessionID(*checkout->sessionID())) check(*id == *checkout->sessionID());
    }
  }
  if (const auto report = readWire<vesk::GiftPurchaseReportResponse>(text)) {
    check(writtenAndReadBack(*report, true) == report);
  }
  if (const auto status = readWire<vesk::GiftCheckoutStatus>(text)) {
    check(writtenAndReadBack(*status, true) == status);
  }
  return 0;
}
