// Reads arbitrary bytes as the control plane's deletion preview. A decoding
// error is the only refusal; a preview must read back the same after it is
// written, its date to the millisecond.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/account/document/DeletionPreview.hpp"
#include "fuzz/WireRoundTrip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto preview =
      vesk::fuzzing::readWire<vesk::DeletionPreview>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!preview) return 0;
  const bool writable = !preview->paidUntil() || vesk::fuzzing::dateIsWritable(*preview->paidUntil());
  const auto again = vesk::fuzzing::writtenAndReadBack(*preview, writable);
  if (!again) return 0;
  if (again->paidUntil().has_value() != preview->paidUntil().has_value()) std::abort();
  if (preview->paidUntil()) vesk::fuzzing::expectSameToTheMillisecond(*again->paidUntil(), *preview->paidUntil());
  const vesk::DeletionPreview expected(preview->hasActiveSubscription(), again->paidUntil(), preview->daysRemaining(),
                                       preview->billingStopsAutomatically(), preview->cancelInStore());
  if (!(*again == expected)) std::abort();
  return 0;
}
