/*
 * Turns the settings into JSON and back, and holds the default values that fill gaps on reading.
 * Decoding takes a keyed view of the object and passes its members through memberOr() or
 * optionalMember(), so one bad member does not stop the next. The advanced settings are a nested
 * object with a coder of their own. Decode and encode must spell each key alike, since a mismatch
 * would read back as the default without an error.
 */
#include "VeskKit/foundations/VeskPreferences.hpp"

namespace vesk {

// Matches against rawValue(), so a new mode needs an entry in allDNSModes and a word of its own
// there: rawValue() gives "vesk" for whatever is not custom.
std::optional<VeskPreferences::DNSMode> VeskPreferences::dnsModeFromRawValue(std::string_view word) {
  for (const DNSMode mode : allDNSModes) {
    if (rawValue(mode) == word) return mode;
  }
  return std::nullopt;
}

const VeskPreferences::Advanced& VeskPreferences::Advanced::defaults() {
  // Built once, on the first call, from the member initialisers in the header, which are thus the
  // one place to change a default.
  static const Advanced value;
  return value;
}

const VeskPreferences& VeskPreferences::defaults() {
  static const VeskPreferences value;
  return value;
}

}  // namespace vesk

namespace vesk::platform::json {

namespace {

// The member under `key`, or `fallback` when it is missing, null or cannot be
// read; the reading error is dropped on purpose.
template <class T>
T memberOr(const KeyedDecoder& c, std::string_view key, T fallback) {
  try {
    if (c.isAbsentOrNull(key)) return fallback;
    return c.decode<T>(key);
  } catch (const DecodingError&) {
    // Only a DecodingError ends here; another exception, such as a failed allocation, goes on to
    // the caller.
    return fallback;
  }
}

// For members whose default is no value: missing, null and unreadable all come out as nullopt.
template <class T>
std::optional<T> optionalMember(const KeyedDecoder& c, std::string_view key) {
  try {
    return c.decodeIfPresent<T>(key);
  } catch (const DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

VeskPreferences::DNSMode Coding<VeskPreferences::DNSMode>::decode(const Decoder& d) {
  return decodeRawEnum<VeskPreferences::DNSMode>(d, "DNSMode", VeskPreferences::dnsModeFromRawValue);
}

Value Coding<VeskPreferences::DNSMode>::encode(VeskPreferences::DNSMode mode, const Encoder&) {
  return std::string(rawValue(mode));
}

VeskPreferences::Advanced Coding<VeskPreferences::Advanced>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  const VeskPreferences::Advanced& defaults = VeskPreferences::Advanced::defaults();
  VeskPreferences::Advanced advanced;
  // Read as text, not by the strict DNSMode coder: an unknown word becomes vesk on the next line,
  // while a missing or non-string member takes the default's word. The two outcomes agree only
  // while the default is vesk.
  const std::string dnsWord = memberOr<std::string>(c, "dnsMode", std::string(rawValue(defaults.dnsMode)));
  advanced.dnsMode = dnsWord == "custom" ? VeskPreferences::DNSMode::custom : VeskPreferences::DNSMode::vesk;
  advanced.customDNSIPv4 = optionalMember<std::string>(c, "customDNSIPv4");
  advanced.ipv6LeakProtection = memberOr<bool>(c, "ipv6LeakProtection", defaults.ipv6LeakProtection);
  advanced.lanBypass = memberOr<bool>(c, "lanBypass", defaults.lanBypass);
  return advanced;
}

Value Coding<VeskPreferences::Advanced>::encode(const VeskPreferences::Advanced& advanced, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("dnsMode", advanced.dnsMode);
  c.encodeIfPresent("customDNSIPv4", advanced.customDNSIPv4);
  c.encode("ipv6LeakProtection", advanced.ipv6LeakProtection);
  c.encode("lanBypass", advanced.lanBypass);
  return c.take();
}

VeskPreferences Coding<VeskPreferences>::decode(const Decoder& d) {
  // Stands outside the helpers, so a top level that is not an object fails the whole decode.
  const KeyedDecoder c = d.keyed();
  const VeskPreferences& defaults = VeskPreferences::defaults();
  VeskPreferences p;
  p.theme = memberOr(c, "theme", defaults.theme);
  p.accent = memberOr(c, "accent", defaults.accent);
  p.showPing = memberOr(c, "showPing", defaults.showPing);
  p.killSwitchEnabled = memberOr(c, "killSwitchEnabled", defaults.killSwitchEnabled);
  // With "advanced": 5 the nested decode throws and the whole default group is used; with an
  // object whose lanBypass is unreadable, only lanBypass falls back.
  p.advanced = memberOr(c, "advanced", defaults.advanced);
  p.siriShortcutsEnabled = memberOr(c, "siriShortcutsEnabled", defaults.siriShortcutsEnabled);
  p.autoConnectUntrustedWifi = memberOr(c, "autoConnectUntrustedWifi", defaults.autoConnectUntrustedWifi);
  p.autoConnectMode = memberOr(c, "autoConnectMode", defaults.autoConnectMode);
  // If decoding the set fails, the whole set becomes the empty default.
  p.trustedSsids = memberOr(c, "trustedSsids", defaults.trustedSsids);
  p.hasSoftAskedNotifications = memberOr(c, "hasSoftAskedNotifications", defaults.hasSoftAskedNotifications);
  p.tunnelProtocolMemory = optionalMember<TunnelProtocolMemory>(c, "tunnelProtocolMemory");
  p.onDemandPause = optionalMember<TrustedNetworkRules::Pause>(c, "onDemandPause");
  p.pinnedNodeID = optionalMember<std::string>(c, "pinnedNodeID");
  return p;
}

Value Coding<VeskPreferences>::encode(const VeskPreferences& p, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("theme", p.theme);
  c.encode("accent", p.accent);
  c.encode("showPing", p.showPing);
  c.encode("killSwitchEnabled", p.killSwitchEnabled);
  c.encode("advanced", p.advanced);
  c.encode("siriShortcutsEnabled", p.siriShortcutsEnabled);
  c.encode("autoConnectUntrustedWifi", p.autoConnectUntrustedWifi);
  c.encode("autoConnectMode", p.autoConnectMode);
  c.encode("trustedSsids", p.trustedSsids);
  c.encode("hasSoftAskedNotifications", p.hasSoftAskedNotifications);
  c.encodeIfPresent("tunnelProtocolMemory", p.tunnelProtocolMemory);
  c.encodeIfPresent("onDemandPause", p.onDemandPause);
  c.encodeIfPresent("pinnedNodeID", p.pinnedNodeID);
  return c.take();
}

}  // namespace vesk::platform::json
