#include "VeskKit/tunnel_control/decisions/WifiAutoConnect.hpp"

#include <algorithm>

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

bool isKnown(const std::optional<std::string>& name) { return name && !name->empty(); }

// Network names are bytes: two that are both Unicode text are one network
// when canonically equivalent; any other two only when their bytes are equal
// ("Home\xFF" and "Home\xFE" are two networks).
bool sameNetwork(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return platform::text::isValidUTF8(a) && platform::text::isValidUTF8(b) && platform::text::canonicallyEqual(a, b);
}

bool sameNetworkIfAny(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b ? sameNetwork(*a, *b) : a.has_value() == b.has_value();
}

bool isTrusted(const std::string& name, const std::set<std::string>& trustedSsids) {
  return std::any_of(trustedSsids.begin(), trustedSsids.end(), [&name](const std::string& entry) {
    return !platform::text::trimmingWhitespaceAndNewlines(entry).empty() &&
           sameNetwork(entry, name);
  });
}

// Moves the memory to `ssid` when that is a known name it does not hold yet.
void adopt(WifiAutoConnect::Memory& memory, const std::optional<std::string>& ssid) {
  if (!isKnown(ssid)) return;
  if (memory.ssid && sameNetwork(*memory.ssid, *ssid)) return;
  memory = WifiAutoConnect::Memory{.ssid = ssid};
}

}  // namespace

bool WifiAutoConnect::Memory::networkChanged(bool wifiUp, const std::optional<std::string>& newSSID) {
  const bool heldAnything = ssid || attempts > 0 || handled || userHold;
  if (!wifiUp) {
    *this = Memory{};
    return heldAnything;
  }
  if (!isKnown(newSSID)) return false;
  if (ssid && sameNetwork(*ssid, *newSSID)) return false;
  *this = Memory{.ssid = newSSID};
  return heldAnything;
}

void WifiAutoConnect::Memory::recordAttempt(const std::optional<std::string>& name) {
  adopt(*this, name);
  ++attempts;
}

void WifiAutoConnect::Memory::recordProtected(const std::optional<std::string>& name) {
  adopt(*this, name);
  handled = true;
}

void WifiAutoConnect::Memory::recordUserStop(const std::optional<std::string>& name) {
  adopt(*this, name);
  userHold = true;
}

bool operator==(const WifiAutoConnect::Memory& a, const WifiAutoConnect::Memory& b) {
  return sameNetworkIfAny(a.ssid, b.ssid) && a.attempts == b.attempts && a.handled == b.handled &&
         a.userHold == b.userHold;
}

WifiAutoConnect::Decision WifiAutoConnect::decide(const Input& input) {
  if (!input.settingOn || !input.wifiUp || input.tunnelOn) return Decision::nothing;

  const std::optional<std::string> current =
      input.nameReadable && isKnown(input.ssid) ? input.ssid : std::nullopt;

  // A memory without a name applies to whatever network is current.
  Memory effective = input.memory;
  if (current && effective.ssid && !sameNetwork(*effective.ssid, *current)) {
    effective = Memory{};
  }
  if (effective.userHold || effective.handled || effective.attempts >= maxAttempts) return Decision::nothing;

  if (current) return isTrusted(*current, input.trustedSsids) ? Decision::nothing : Decision::connect;
  if (input.nameReadable && input.nameRereads < maxNameRereads) return Decision::readNameAgain;
  return Decision::connect;
}

}  // namespace vesk
