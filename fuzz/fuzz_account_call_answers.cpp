// Reads arbitrary bytes as the answers of the statistics, referral and
// voucher calls. The decoder's error is the only refusal, and a text that
// reads gives the same value every time it is read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/account/calls/GlobalStatsResponse.hpp"
#include "VeskKit/account/calls/ReferralMintResponse.hpp"
#include "VeskKit/account/calls/ReferralSummary.hpp"
#include "VeskKit/account/calls/VoucherRedeemResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

template <class T>
void readTwice(std::string_view text) {
  const auto first = vesk::fuzzing::readWire<T>(text);
  const auto second = vesk::fuzzing::readWire<T>(text);
  check(first.has_value() == second.has_value());
  if (first) check(*first == *second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  readTwice<vesk::GlobalStatsResponse>(text);
  readTwice<vesk::ReferralMintResponse>(text);
  readTwice<vesk::ReferralSummary>(text);
  readTwice<vesk::VoucherRedeemResponse>(text);
  return 0;
}
