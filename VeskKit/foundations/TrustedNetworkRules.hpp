#pragma once

// The VPN's connect-on-demand rules, built from the user's automatic
// connection choices. The system walks such a list in order against the
// current network and the first rule that matches decides: connect,
// disconnect or leave the VPN as it is. Everything here is a pure value
// computation, safe from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VeskKit/foundations/AutoConnectMode.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/URL.hpp"

namespace vesk {

struct TrustedNetworkRules {
  TrustedNetworkRules() = delete;

  enum class Action : std::uint8_t { connect, disconnect, ignore };
  static constexpr std::array<Action, 3> allActions = {Action::connect, Action::disconnect, Action::ignore};

  enum class InterfaceMatch : std::uint8_t { wiFi, cellular, any };
  static constexpr std::array<InterfaceMatch, 3> allInterfaceMatches = {InterfaceMatch::wiFi, InterfaceMatch::cellular,
                                                                         InterfaceMatch::any};

  struct Rule {
    Action action;
    InterfaceMatch interfaceMatch;
    // When present, the rule applies only on Wi-Fi networks of these names.
    std::optional<std::vector<std::string>> ssidMatch;
    // When present, the address the system probes before the rule applies.
    std::optional<platform::URL> probeURL;

    friend bool operator==(const Rule&, const Rule&) = default;
  };

  // A pause of the rules for one Wi-Fi network or one interface kind.
  class Pause {
   public:
    // The name is kept as valid UTF-8: ill-formed sequences become U+FFFD.
    static Pause ssid(const std::string& name);
    static Pause interface(InterfaceMatch match) { return Pause(match); }

    // The network name of an ssid pause; nothing for an interface pause.
    std::optional<std::string> ssidName() const;
    // The interface kind of an interface pause; nothing for an ssid pause.
    std::optional<InterfaceMatch> interfaceMatch() const;

    friend bool operator==(const Pause&, const Pause&) = default;

   private:
    explicit Pause(std::variant<std::string, InterfaceMatch> value) : value_(std::move(value)) {}

    std::variant<std::string, InterfaceMatch> value_;
  };

  // "https://<production control-plane host>/healthz", put into every connect
  // rule. Never follows a host override: the system probes it outside the app.
  static const platform::URL& connectProbeURL();

  // The one rule saved when automatic connection is off: ignore on any
  // interface.
  static const std::vector<Rule>& disarmedRules();

  // The rule list for the user's choices: none at all when automatic
  // connection is off. A pause rule comes first, then the trusted names (for
  // the modes that use them), the connect rule and a closing ignore rule.
  // Names are handed on as valid UTF-8, ill-formed sequences as U+FFFD.
  static std::optional<std::vector<Rule>> resolve(bool enabled, const std::set<std::string>& trustedSsids,
                                                  AutoConnectMode mode, const std::optional<Pause>& pause);

  // The list to hand to the system: `rules`, else disarmedRules().
  static std::vector<Rule> rulesToSave(const std::optional<std::vector<Rule>>& rules);

  // Whether the rules for `mode`, walked as the system does, would connect on
  // the given network now. `ssid` is the current Wi-Fi name, repaired as the
  // trusted names are and trimmed here.
  static bool connectsNow(AutoConnectMode mode, const std::set<std::string>& trustedSsids,
                          std::optional<InterfaceMatch> interface, const std::optional<std::string>& ssid);

  static std::optional<Action> actionFromRawValue(std::string_view word);
  static std::optional<InterfaceMatch> interfaceMatchFromRawValue(std::string_view word);
};

constexpr std::string_view rawValue(TrustedNetworkRules::Action action) {
  switch (action) {
    case TrustedNetworkRules::Action::connect: return "connect";
    case TrustedNetworkRules::Action::disconnect: return "disconnect";
    case TrustedNetworkRules::Action::ignore: return "ignore";
  }
  return "ignore";
}

// "wiFi" with a capital F, unlike the auto-connect words.
constexpr std::string_view rawValue(TrustedNetworkRules::InterfaceMatch match) {
  switch (match) {
    case TrustedNetworkRules::InterfaceMatch::wiFi: return "wiFi";
    case TrustedNetworkRules::InterfaceMatch::cellular: return "cellular";
    case TrustedNetworkRules::InterfaceMatch::any: return "any";
  }
  return "any";
}

}  // namespace vesk

namespace vesk::platform::json {

// A single string; an unknown word is a data-corrupted error.
template <>
struct Coding<TrustedNetworkRules::InterfaceMatch> {
  static TrustedNetworkRules::InterfaceMatch decode(const Decoder& d);
  static Value encode(TrustedNetworkRules::InterfaceMatch match, const Encoder& e);
};

// {"ssid":{"_0":"Home"}} or {"interface":{"_0":"cellular"}}; exactly one of
// the two keys must be present (other keys are ignored).
template <>
struct Coding<TrustedNetworkRules::Pause> {
  static TrustedNetworkRules::Pause decode(const Decoder& d);
  static Value encode(const TrustedNetworkRules::Pause& pause, const Encoder& e);
};

}  // namespace vesk::platform::json
