/*
 * Turns a disconnect into a plan by trying the most specific choice first: the Wi-Fi name, then
 * the interface kind, then disarm.
 */
#include "VeskKit/foundations/DisconnectOnDemandPlan.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

DisconnectOnDemandPlan DisconnectOnDemandPlan::decide(bool preferenceOn, const std::optional<std::string>& currentSsid,
                                                      std::optional<TrustedNetworkRules::InterfaceMatch> interface) {
  using InterfaceMatch = TrustedNetworkRules::InterfaceMatch;
  using Pause = TrustedNetworkRules::Pause;
  if (!preferenceOn) return disarm();
  if (currentSsid) {
    std::string name = platform::text::trimmingWhitespaceAndNewlines(*currentSsid);
    if (!name.empty()) return pause(Pause::ssid(std::move(name)));
  }
  // An empty interface equals neither value, so the dereference below runs only when one is
  // present.
  if (interface == InterfaceMatch::wiFi || interface == InterfaceMatch::cellular) {
    return pause(Pause::interface(*interface));
  }
  return disarm();
}

}  // namespace vesk
