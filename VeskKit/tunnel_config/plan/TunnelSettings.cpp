/*
 * Compares tunnel options and maps them to and from keyed JSON. Decoding settles the two switches
 * to definite values, while keepalive, MTU and DNS stay absent when not given, so a later reader
 * can still tell "not set" from a chosen value.
 */
#include "VeskKit/tunnel_config/plan/TunnelSettings.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const TunnelSettings& a, const TunnelSettings& b) {
  return a.customKeepaliveSeconds == b.customKeepaliveSeconds && a.customMTU == b.customMTU &&
         a.leakProtection == b.leakProtection && a.lanBypass == b.lanBypass &&
         platform::text::sameText(a.customDNSIPv4, b.customDNSIPv4);
}

}  // namespace vesk

namespace vesk::platform::json {

TunnelSettings Coding<TunnelSettings>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  const std::optional<std::int64_t> keepalive = k.decodeIfPresent<std::int64_t>("custom_keepalive_seconds");
  const std::optional<std::int64_t> mtu = k.decodeIfPresent<std::int64_t>("custom_mtu");
  // Missing and null both reach value_or as nothing, so {} decodes to true and false here, the
  // values of secureDefault; keep the two places in step. A stored false is kept.
  const bool leakProtection = k.decodeIfPresent<bool>("leak_protection").value_or(true);
  const bool lanBypass = k.decodeIfPresent<bool>("lan_bypass").value_or(false);
  std::optional<std::string> dns = k.decodeIfPresent<std::string>("custom_dns_ipv4");
  return TunnelSettings(keepalive, mtu, leakProtection, lanBypass, std::move(dns));
}

Value Coding<TunnelSettings>::encode(const TunnelSettings& settings, const Encoder& e) {
  KeyedEncoder k(e);
  k.encodeIfPresent("custom_keepalive_seconds", settings.customKeepaliveSeconds);
  k.encodeIfPresent("custom_mtu", settings.customMTU);
  // Both switches are written even at their defaults: secureDefault encodes as
  // {"leak_protection":true,"lan_bypass":false}.
  k.encode("leak_protection", settings.leakProtection);
  k.encode("lan_bypass", settings.lanBypass);
  k.encodeIfPresent("custom_dns_ipv4", settings.customDNSIPv4);
  return k.take();
}

}  // namespace vesk::platform::json
