#include "VeskKit/tunnel_config/plan/RealityXrayConfig.hpp"

#include <nlohmann/json.hpp>

#include "platform/net/Base64.hpp"

namespace vesk::RealityXrayConfig {

namespace {

// Objects of this JSON type keep their keys in a std::map, so every object
// is written with its keys sorted by their bytes ("MTU" before "name").
using Sorted = nlohmann::json;

Sorted realitySettings(const RealityPlan& plan) {
  return {
      {"serverName", plan.sni},
      {"fingerprint", plan.fingerprint},
      {"publicKey", platform::base64::encodeURLNoPad(plan.serverPubkey)},
      {"shortId", ""},
      {"spiderX", "/"},
  };
}

Sorted outbound(const RealityPlan& plan) {
  Sorted stream = {{"security", "reality"}, {"realitySettings", realitySettings(plan)}};
  std::string flow;
  switch (plan.transport.kind()) {
    case RealityPlan::Transport::Case::xhttp:
      stream["network"] = "xhttp";
      stream["xhttpSettings"] = {
          {"path", plan.transport.path()},
          {"mode", plan.transport.mode()},
          {"xmux", {{"maxConnections", 1}}},
      };
      break;
    case RealityPlan::Transport::Case::tcpVision:
      stream["network"] = "tcp";
      flow = "xtls-rprx-vision";
      break;
  }
  const Sorted user = {{"id", plan.uuid}, {"encryption", "none"}, {"flow", flow}};
  const Sorted server = {{"address", plan.endpointHost}, {"port", plan.port}, {"users", Sorted::array({user})}};
  return {
      {"tag", std::string(outboundTag)},
      {"protocol", "vless"},
      {"settings", {{"vnext", Sorted::array({server})}}},
      {"streamSettings", std::move(stream)},
  };
}

Sorted inbound(std::int64_t mtu) {
  return {
      {"tag", "in-tun"},
      {"port", 0},
      {"protocol", "tun"},
      {"settings", {{"name", "utun"}, {"MTU", mtu}}},
  };
}

}  // namespace

std::string json(const RealityPlan& plan, std::int64_t mtu) {
  const Sorted document = {
      {"log", {{"loglevel", "none"}}},
      {"inbounds", Sorted::array({inbound(mtu)})},
      {"outbounds", Sorted::array({outbound(plan)})},
      {"policy", {{"levels", {{"0", {{"bufferSize", 4}, {"connIdle", 120}}}}}}},
  };
  const std::string text = document.dump(-1, ' ', false, Sorted::error_handler_t::replace);
  // Every "/" of the compact text lies inside a string.
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace vesk::RealityXrayConfig
