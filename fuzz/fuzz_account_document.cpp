// Reads arbitrary bytes as the control plane's account document, then runs
// every derived value on what was read: the settings shortcuts, this
// client's version record and its comparisons, and the feature evaluation
// of every key. A decoding error is the only refusal; a document must read
// back the same after it is written, its dates to the millisecond.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/account/document/FeatureEvaluation.hpp"
#include "VeskKit/account/document/MeResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

using vesk::fuzzing::dateIsWritable;
using vesk::fuzzing::expectSameToTheMillisecond;

bool datesWritable(const vesk::MeResponse& me) {
  bool writable = true;
  if (const auto& s = me.subscription()) {
    writable = dateIsWritable(s->startedAt()) && writable;
    if (s->expiresAt()) writable = dateIsWritable(*s->expiresAt()) && writable;
    if (s->currentPeriodEnd()) writable = dateIsWritable(*s->currentPeriodEnd()) && writable;
  }
  for (const vesk::DeviceView& device : me.devices()) {
    writable = dateIsWritable(device.createdAt()) && writable;
    if (device.lastSeenAt()) writable = dateIsWritable(*device.lastSeenAt()) && writable;
  }
  return writable;
}

void expectSameDates(const std::optional<vesk::Date>& a, const std::optional<vesk::Date>& b) {
  if (a.has_value() != b.has_value()) std::abort();
  if (a) expectSameToTheMillisecond(*a, *b);
}

void exercise(const vesk::MeResponse& me) {
  if (!me.settings() && (me.dnsAdBlockEnabled() || !me.marketingNotifications())) std::abort();
  const vesk::ComponentVersionView apple = me.appleComponentVersion();
  for (const std::string_view own : {"0.0.0", "1.10.0", "", "9223372036854775807.9223372036854775807.9223372036854775807"}) {
    (void)apple.requiresUpgrade(own);
    (void)apple.updateAvailable(own);
  }
  (void)me.clientVersion().requiresUpgrade(1);
  (void)me.clientVersion().updateAvailable(1);
  for (const auto& [key, feature] : me.features()) {
    if (feature.off().empty() && !vesk::isFeatureEnabled(key, me.features(), "ios", std::nullopt)) std::abort();
    (void)vesk::isFeatureEnabled(key, me.features(), "ios", 100);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto me = vesk::fuzzing::readWire<vesk::MeResponse>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!me) return 0;
  exercise(*me);
  const auto again = vesk::fuzzing::writtenAndReadBack(*me, datesWritable(*me));
  if (!again) return 0;
  // Everything but the dates survives exactly; the dates to the millisecond.
  if (!(again->user() == me->user()) || again->email() != me->email() || !(again->settings() == me->settings()) ||
      !(again->credits() == me->credits()) || !(again->clientVersion() == me->clientVersion()) ||
      !(again->clientVersions() == me->clientVersions()) || again->ladder() != me->ladder() ||
      !(again->features() == me->features()) || again->devices().size() != me->devices().size() ||
      again->subscription().has_value() != me->subscription().has_value()) {
    std::abort();
  }
  for (std::size_t i = 0; i < me->devices().size(); ++i) {
    expectSameToTheMillisecond(again->devices()[i].createdAt(), me->devices()[i].createdAt());
    expectSameDates(again->devices()[i].lastSeenAt(), me->devices()[i].lastSeenAt());
    if (again->devices()[i].id() != me->devices()[i].id()) std::abort();
  }
  if (me->subscription()) {
    expectSameToTheMillisecond(again->subscription()->startedAt(), me->subscription()->startedAt());
    expectSameDates(again->subscription()->expiresAt(), me->subscription()->expiresAt());
    expectSameDates(again->subscription()->currentPeriodEnd(), me->subscription()->currentPeriodEnd());
    if (again->subscription()->nextChargeMinor() != me->subscription()->nextChargeMinor()) std::abort();
  }
  return 0;
}
