#pragma once

// The user's settings as one value: appearance, display and connection
// switches, the advanced network settings, the automatic connection and
// trusted-network choices, and a few remembered values. The preferences
// store holds it and writes it to "preferences.v1.json".
//
// Its JSON form is the program's own stored file and is read leniently,
// member by member: a member that is missing, null or unreadable takes its
// default and the rest of the file still counts. Damage inside a member stays
// there: ill-formed UTF-8 anywhere is repaired to U+FFFD, and a number beyond
// a double (1e400) fails only the member holding it, even an unknown one.
// Only a document that is not JSON (cut short, say) or whose top level is not
// an object fails as a whole.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VeskKit/foundations/AutoConnectMode.hpp"
#include "VeskKit/foundations/TrustedNetworkRules.hpp"
#include "VeskKit/foundations/TunnelProtocolMemory.hpp"
#include "VeskKit/foundations/VeskAccent.hpp"
#include "VeskKit/foundations/VeskThemeMode.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct VeskPreferences {
  enum class DNSMode : std::uint8_t {
    vesk,    // the service's own DNS
    custom,  // the address in customDNSIPv4
  };
  static constexpr std::array<DNSMode, 2> allDNSModes = {DNSMode::vesk, DNSMode::custom};
  // Exact, case-sensitive.
  static std::optional<DNSMode> dnsModeFromRawValue(std::string_view word);

  struct Advanced {
    DNSMode dnsMode = DNSMode::vesk;
    // IPv4 text as the user typed it; not validated here.
    std::optional<std::string> customDNSIPv4;
    bool ipv6LeakProtection = true;
    bool lanBypass = false;

    static const Advanced& defaults();
    friend bool operator==(const Advanced&, const Advanced&) = default;
  };

  VeskThemeMode theme = defaultVeskThemeMode;
  VeskAccent accent = defaultVeskAccent;
  bool showPing = false;
  bool killSwitchEnabled = false;
  Advanced advanced;
  bool siriShortcutsEnabled = false;
  // Whether automatic connection is on, whatever the mode.
  bool autoConnectUntrustedWifi = false;
  AutoConnectMode autoConnectMode = AutoConnectMode::untrustedWifi;
  std::set<std::string> trustedSsids;
  // Whether the app's own notification prompt has been shown.
  bool hasSoftAskedNotifications = false;
  std::optional<TunnelProtocolMemory> tunnelProtocolMemory;
  std::optional<TrustedNetworkRules::Pause> onDemandPause;
  std::optional<std::string> pinnedNodeID;

  static const VeskPreferences& defaults();
  friend bool operator==(const VeskPreferences&, const VeskPreferences&) = default;
};

constexpr std::string_view rawValue(VeskPreferences::DNSMode mode) {
  return mode == VeskPreferences::DNSMode::custom ? "custom" : "vesk";
}

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<VeskPreferences::DNSMode> {
  // Strict: a word that is neither "vesk" nor "custom" is a data-corrupted
  // error. (The advanced settings read their own member leniently.)
  static VeskPreferences::DNSMode decode(const Decoder& d);
  static Value encode(VeskPreferences::DNSMode mode, const Encoder& e);
};

template <>
struct Coding<VeskPreferences::Advanced> {
  // Fails only when the value is not an object; each member is read on its own
  // and takes its default when it cannot be read. "dnsMode" reads "custom" as
  // custom and any other string as vesk.
  static VeskPreferences::Advanced decode(const Decoder& d);
  static Value encode(const VeskPreferences::Advanced& advanced, const Encoder& e);
};

template <>
struct Coding<VeskPreferences> {
  static constexpr bool readsLeniently = true;
  static VeskPreferences decode(const Decoder& d);
  // Every member in declaration order; absent optionals are left out.
  static Value encode(const VeskPreferences& preferences, const Encoder& e);
};

}  // namespace vesk::platform::json
