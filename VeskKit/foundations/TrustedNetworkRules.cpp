/*
 * Builds ordered connect-on-demand rules and predicts what they do on a given network. resolve()
 * writes the list from specific to general, since the first match wins, and connectsNow() walks
 * that same list, so the prediction follows any change to the rules. Wi-Fi names pass through the
 * same UTF-8 repair in pauses, trusted names and the current name, which lets them be compared
 * byte for byte. The JSON codings at the end store interface kinds as words and pauses as one-key
 * objects.
 */
#include "VeskKit/foundations/TrustedNetworkRules.hpp"

#include <algorithm>

#include "VeskKit/foundations/ProductionControlPlane.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

using Action = TrustedNetworkRules::Action;
using InterfaceMatch = TrustedNetworkRules::InterfaceMatch;
using Rule = TrustedNetworkRules::Rule;

bool isBlank(std::string_view name) { return platform::text::trimmingWhitespaceAndNewlines(name).empty(); }

// Non-blank names as stored, in the platform's ordinary text order: Unicode
// scalar values of the canonically normalised texts (byte order of their
// NFC forms in UTF-8), ties kept in set order.
std::vector<std::string> sortedTrustedNames(const std::set<std::string>& trustedSsids) {
  // Names that differ only in ill-formed bytes repair to one name: the set
  // keeps it once.
  std::set<std::string> repaired;
  for (const std::string& name : trustedSsids) repaired.insert(platform::text::repairedUTF8(name));
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& name : repaired) {
    // The normalised form is only a sort key; the rule receives the repaired name itself. An "e"
    // followed by a combining acute (65 CC 81) would sort before "f" by its own bytes, but its key
    // C3 A9 puts it after "z".
    if (!isBlank(name)) keyed.emplace_back(platform::text::nfc(name), name);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
  return names;
}

}  // namespace

// Decoding a stored pause comes through here too, so a pause never holds ill-formed text.
TrustedNetworkRules::Pause TrustedNetworkRules::Pause::ssid(const std::string& name) {
  return Pause(platform::text::repairedUTF8(name));
}

std::optional<std::string> TrustedNetworkRules::Pause::ssidName() const {
  if (const auto* name = std::get_if<std::string>(&value_)) return *name;
  return std::nullopt;
}

std::optional<InterfaceMatch> TrustedNetworkRules::Pause::interfaceMatch() const {
  if (const auto* match = std::get_if<InterfaceMatch>(&value_)) return *match;
  return std::nullopt;
}

const platform::URL& TrustedNetworkRules::connectProbeURL() {
  // The host is a build setting; a value that makes no URL is a broken build.
  static const platform::URL url = platform::URL::parse(ProductionControlPlane::origin() + "/healthz").value();
  return url;
}

const std::vector<Rule>& TrustedNetworkRules::disarmedRules() {
  static const std::vector<Rule> rules = {{Action::ignore, InterfaceMatch::any, std::nullopt, std::nullopt}};
  return rules;
}

// For example, untrustedWifi with the trusted name "Home" and no pause gives three rules: ignore
// Wi-Fi "Home", connect on Wi-Fi, ignore any. everyNetwork with no trusted names gives the single
// rule connect on any.
std::optional<std::vector<Rule>> TrustedNetworkRules::resolve(bool enabled, const std::set<std::string>& trustedSsids,
                                                              AutoConnectMode mode, const std::optional<Pause>& pause) {
  if (!enabled) return std::nullopt;
  std::vector<Rule> rules;

  // The pause has to come first: behind the connect rule it would never be reached on the network
  // it names.
  if (pause) {
    if (const auto name = pause->ssidName()) {
      rules.push_back({Action::ignore, InterfaceMatch::wiFi, std::vector<std::string>{*name}, std::nullopt});
    } else {
      // A pause holds either a name or an interface, so without a name the interface is present.
      rules.push_back({Action::ignore, *pause->interfaceMatch(), std::nullopt, std::nullopt});
    }
  }

  const bool usesTrustedNames = mode == AutoConnectMode::untrustedWifi || mode == AutoConnectMode::everyNetwork;
  if (usesTrustedNames) {
    std::vector<std::string> names = sortedTrustedNames(trustedSsids);
    // A set with nothing but blank names adds no rule, rather than one with an empty name list.
    if (!names.empty()) rules.push_back({Action::ignore, InterfaceMatch::wiFi, std::move(names), std::nullopt});
  }

  InterfaceMatch connectOn = InterfaceMatch::wiFi;
  switch (mode) {
    case AutoConnectMode::untrustedWifi:
    case AutoConnectMode::anyWifi: connectOn = InterfaceMatch::wiFi; break;
    case AutoConnectMode::cellular: connectOn = InterfaceMatch::cellular; break;
    case AutoConnectMode::everyNetwork: connectOn = InterfaceMatch::any; break;
  }
  rules.push_back({Action::connect, connectOn, std::nullopt, connectProbeURL()});

  // Every network falls through to the connect rule already; the other modes
  // leave the VPN alone everywhere else.
  if (mode != AutoConnectMode::everyNetwork) {
    rules.push_back({Action::ignore, InterfaceMatch::any, std::nullopt, std::nullopt});
  }
  return rules;
}

std::vector<Rule> TrustedNetworkRules::rulesToSave(const std::optional<std::vector<Rule>>& rules) {
  return rules ? *rules : disarmedRules();
}

// With untrustedWifi and "Home" trusted, Wi-Fi "Home" stops at the first rule and gives false,
// "Cafe" passes it and reaches connect, and cellular skips both Wi-Fi rules and ends at the
// closing ignore.
bool TrustedNetworkRules::connectsNow(AutoConnectMode mode, const std::set<std::string>& trustedSsids,
                                      std::optional<InterfaceMatch> interface, const std::optional<std::string>& ssid) {
  // The current network must be a concrete kind; any is a pattern for rules, not something a
  // device is on.
  if (!interface || *interface == InterfaceMatch::any) return false;
  // With enabled true, resolve() returns a list for every mode, so the dereference holds. No pause
  // is passed, so the answer leaves one out of account.
  const std::vector<Rule> rules = *resolve(true, trustedSsids, mode, std::nullopt);
  const std::optional<std::string> name =
      ssid ? std::optional(platform::text::trimmingWhitespaceAndNewlines(platform::text::repairedUTF8(*ssid)))
           : std::nullopt;
  // On Wi-Fi with a missing or blank name, rules that list names are skipped, so the network
  // counts as untrusted and untrustedWifi gives true.
  const bool namesCanMatch = *interface == InterfaceMatch::wiFi && name && !name->empty();

  for (const Rule& rule : rules) {
    if (rule.interfaceMatch != InterfaceMatch::any && rule.interfaceMatch != *interface) continue;
    if (rule.ssidMatch) {
      if (!namesCanMatch) continue;
      if (std::find(rule.ssidMatch->begin(), rule.ssidMatch->end(), *name) == rule.ssidMatch->end()) continue;
    }
    // The first match ends the walk even when it is an ignore; going on would let the connect rule
    // override a trusted name.
    return rule.action == Action::connect;
  }
  // Lists from resolve() end in a rule for any interface, so the loop has returned by this point.
  return false;
}

// Reading searches allActions with the same rawValue() that gives the words, so a new case must
// join both the array and the switch to be read back.
std::optional<Action> TrustedNetworkRules::actionFromRawValue(std::string_view word) {
  for (const Action action : allActions) {
    if (rawValue(action) == word) return action;
  }
  return std::nullopt;
}

std::optional<InterfaceMatch> TrustedNetworkRules::interfaceMatchFromRawValue(std::string_view word) {
  for (const InterfaceMatch match : allInterfaceMatches) {
    if (rawValue(match) == word) return match;
  }
  return std::nullopt;
}

}  // namespace vesk

namespace vesk::platform::json {

TrustedNetworkRules::InterfaceMatch Coding<TrustedNetworkRules::InterfaceMatch>::decode(const Decoder& d) {
  return decodeRawEnum<TrustedNetworkRules::InterfaceMatch>(d, "InterfaceMatch",
                                                            TrustedNetworkRules::interfaceMatchFromRawValue);
}

Value Coding<TrustedNetworkRules::InterfaceMatch>::encode(TrustedNetworkRules::InterfaceMatch match, const Encoder&) {
  return std::string(rawValue(match));
}

TrustedNetworkRules::Pause Coding<TrustedNetworkRules::Pause>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  const bool hasSSID = c.contains("ssid");
  const bool hasInterface = c.contains("interface");
  // Equal flags mean both keys or neither, so {} and an object holding both fail alike.
  if (hasSSID == hasInterface) {
    throw DecodingError(DecodingErrorKind::typeMismatch, c.codingPath(), "Invalid number of keys found, expected one.");
  }
  // Each key wraps its value in a further object under "_0", the shape encode() writes; a flat
  // {"ssid":"Home"} does not fit it.
  if (hasSSID) return TrustedNetworkRules::Pause::ssid(c.nested("ssid").keyed().decode<std::string>("_0"));
  return TrustedNetworkRules::Pause::interface(
      c.nested("interface").keyed().decode<TrustedNetworkRules::InterfaceMatch>("_0"));
}

// Writes exactly one of the two keys, as decode() demands: a cellular pause becomes
// {"interface":{"_0":"cellular"}}.
Value Coding<TrustedNetworkRules::Pause>::encode(const TrustedNetworkRules::Pause& pause, const Encoder&) {
  Value value = Value::object();
  Value out = Value::object();
  if (const auto name = pause.ssidName()) {
    value["_0"] = *name;
    out["ssid"] = std::move(value);
  } else {
    value["_0"] = std::string(rawValue(*pause.interfaceMatch()));
    out["interface"] = std::move(value);
  }
  return out;
}

}  // namespace vesk::platform::json
