// Reads arbitrary bytes as the checkout answer (and as its request body):
// the decoder's error is the only refusal, what is read is written and read
// back to the same text, and a usable correlation is there only for the
// in-app kind with a token and a reference that reads as a UUID.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/account/billing/CheckoutRequest.hpp"
#include "VeskKit/account/billing/CheckoutResponse.hpp"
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

  if (const auto response = readWire<vesk::CheckoutResponse>(text)) {
    check(writtenAndReadBack(*response, true) == response);
    if (const auto correlation = response->usableCorrelation()) {
      check(response->kind() == vesk::CheckoutResponse::inAppTokenKind);
      check(correlation->storeProductID == response->inAppToken() && !correlation->storeProductID.empty());
      check(vesk::platform::UUID::parse(*response->accountRef()) == correlation->accountRef);
    }
  }
  if (const auto request = readWire<vesk::CheckoutRequest>(text)) {
    check(writtenAndReadBack(*request, true) == request);
  }
  return 0;
}
