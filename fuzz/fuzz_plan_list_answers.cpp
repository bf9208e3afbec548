// Hands arbitrary answers (a status, a server nonce or none, a body) to the
// public plan list and the public gift plan list, as the network would. A
// status outside 200 to 299 throws unexpectedStatus with it; a 2xx body
// either throws the decoder's error or gives the plans: for the plan list
// exactly what the same text reads as, for the gift list one plan per gift
// row, in order, with the period as sku and no devices. Nothing else
// escapes.
//
// Input: two bytes of status (big-endian, modulo 1000), one byte of nonce
// length (255: no header) and the nonce, then the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/account/billing/BillingCalls.hpp"
#include "VeskKit/account/billing/GiftPlan.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "fuzz/FixedTransport.hpp"
#include "fuzz/FuzzAnswer.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/core/JSON.hpp"

namespace {

using vesk::fuzzing::FixedTransport;
using vesk::fuzzing::FuzzAnswer;
using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

// Runs `call`; a status outside 2xx must throw exactly unexpectedStatus, a
// 2xx may throw only the decoder's error. The plans, when there are some.
template <class Call>
std::optional<std::vector<vesk::BillingPlan>> answered(int status, Call call) {
  const bool passes = status >= 200 && status <= 299;
  try {
    std::vector<vesk::BillingPlan> plans = call();
    check(passes);
    return plans;
  } catch (const vesk::ControlPlaneError& error) {
    check(!passes && error == vesk::ControlPlaneError::unexpectedStatus(status));
  } catch (const vesk::platform::json::DecodingError&) {
    check(passes);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<FuzzAnswer> framed = FuzzAnswer::read(input, FuzzAnswer::Framing::withoutDate);
  if (!framed) return 0;

  vesk::ServerClock clock([] { return vesk::Date::fromUnixSeconds(1798761600); },
                          vesk::ServerClock::resolvedBuildDate());
  const vesk::ControlPlaneOrigin origin = vesk::ControlPlaneOrigin::development("https", "api.vesk.test");
  const vesk::ControlPlanePins pins({"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
  const vesk::ControlPlaneClient client(origin, pins, std::make_shared<FixedTransport>(framed->response()),
                                        std::make_shared<vesk::DPoPNonceStore>(), clock);
  const bool passes = framed->status >= 200 && framed->status <= 299;

  const auto plans = answered(framed->status, [&] { return vesk::publicBillingPlans(client, "ios/1.0"); });
  if (passes) check(plans == readWire<std::vector<vesk::BillingPlan>>(framed->body));

  const auto gifts = answered(framed->status, [&] { return vesk::publicGiftPlans(client, "store", "ios/1.0"); });
  if (!passes) return 0;
  const auto rows = readWire<std::vector<vesk::GiftPlan>>(framed->body);
  check(gifts.has_value() == rows.has_value());
  if (!rows) return 0;
  check(gifts->size() == rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const vesk::BillingPlan& plan = (*gifts)[i];
    const vesk::GiftPlan& row = (*rows)[i];
    check(plan.sku() == row.period() && plan.period() == row.period() && plan.amountMinor() == row.amountMinor() &&
          plan.currency() == row.currency() && plan.maxDevices() == 0);
  }
  return 0;
}
