// Plans a tunnel from arbitrary bytes, read two ways: as a whole stored
// configuration, and as the endpoint and DNS texts of an otherwise valid
// configuration. A TunnelPlanError is the only refusal; a plan keeps its
// MTU, keepalive and endpoint within their bounds, and the Xray document of
// a Reality plan is JSON, written the same twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VeskKit/tunnel_config/plan/RealityXrayConfig.hpp"
#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "VeskKit/tunnel_config/plan/TunnelPlan.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

using vesk::TunnelPlan;

void check(const TunnelPlan& plan) {
  if (plan.mtu < TunnelPlan::mtuMin || plan.mtu > TunnelPlan::mtuMax) std::abort();
  if (plan.persistentKeepaliveSeconds < TunnelPlan::keepaliveFloorSeconds ||
      plan.persistentKeepaliveSeconds > TunnelPlan::keepaliveCeilingSeconds) {
    std::abort();
  }
  if (plan.peerEndpointPort < 1 || plan.peerEndpointPort > 65535 || plan.peerEndpointHost.empty()) std::abort();
  if (plan.peerPublicKey.size() != 32 || plan.peerPreSharedKey.size() != 32) std::abort();
  if (plan.dnsServers.size() > 1) std::abort();
  for (const std::string& dns : plan.dnsServers) {
    if (!TunnelPlan::isValidDNSLiteral(dns)) std::abort();
  }
  (void)plan.description();
  (void)plan.customMirror();
  if (plan.reality) {
    const std::string document = vesk::RealityXrayConfig::json(*plan.reality, plan.mtu);
    if (document != vesk::RealityXrayConfig::json(*plan.reality, plan.mtu)) std::abort();
    if (!nlohmann::json::accept(document)) std::abort();
  }
}

std::optional<TunnelPlan> planned(const vesk::TunnelConfigBlob& blob) {
  try {
    return blob.plan();
  } catch (const vesk::TunnelPlanError&) {
    return std::nullopt;
  }
}

// A dotted IPv4 literal is the one way of writing its four numbers.
void checkLiteral(std::string_view text) {
  if (!TunnelPlan::isValidDNSLiteral(text)) return;
  std::string canonical;
  std::size_t start = 0;
  for (int piece = 0; piece < 4; ++piece) {
    const std::size_t dot = text.find('.', start);
    const std::string_view digits = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (digits.empty() || digits.size() > 3) std::abort();
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') std::abort();
      value = value * 10 + (c - '0');
    }
    if (value > 255) std::abort();
    canonical += (piece ? "." : "") + std::to_string(value);
    start = dot + 1;
  }
  if (canonical != text) std::abort();
}

vesk::TunnelConfigBlob blobWith(std::string endpoint, std::string dns) {
  vesk::VPNConnectResponse connect(
      "tun-1", "fra-01", std::move(endpoint), "EBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8=",
      "oKGio6SlpqeoqaqrrK2ur7CxsrO0tba3uLm6u7y9vr8=", "10.66.0.12", "0.0.0.0/0", std::move(dns), 1380,
      vesk::Date(0), std::string("xray-reality"), std::nullopt,
      vesk::RealityConnectBlock(8443, "hidden-origin.example.net", "QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXWFlaW1xdXl8",
                                "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", std::nullopt, std::nullopt),
      std::nullopt);
  return vesk::TunnelConfigBlob(1, std::move(connect), vesk::TunnelSettings::secureDefault,
                                vesk::TunnelServer("fra-01", "Frankfurt", "DE"),
                                vesk::platform::SecureBytes(vesk::platform::Bytes(32, 0x70)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto blob = vesk::fuzzing::readWire<vesk::TunnelConfigBlob>(bytes)) {
    if (const auto plan = planned(*blob)) check(*plan);
  }

  checkLiteral(bytes);
  const std::string text(bytes);
  if (const auto plan = planned(blobWith(text, "9.9.9.9"))) {
    check(*plan);
    const std::string& host = plan->peerEndpointHost;
    const bool bracketed = text.rfind("[" + host + "]:", 0) == 0;
    if (!bracketed && (text.rfind(host + ":", 0) != 0 || host.find(':') != std::string::npos)) std::abort();
    if (plan->reality->endpointHost != host) std::abort();
  }
  if (const auto plan = planned(blobWith("203.0.113.7:443", text))) {
    check(*plan);
    if (!text.empty() && plan->dnsServers != std::vector<std::string>{text}) std::abort();
  }
  return 0;
}
