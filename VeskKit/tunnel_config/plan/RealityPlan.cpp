/*
 * Compares and prints Reality plans. Equality goes through sameText for the texts and plain
 * comparison for the port and key bytes, while printing lets only the port out.
 */
#include "VeskKit/tunnel_config/plan/RealityPlan.hpp"

#include <ostream>

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const RealityPlan::Transport& a, const RealityPlan::Transport& b) {
  using platform::text::sameText;
  // Two tcpVision values both hold an empty path and mode, so they compare equal without a case of
  // their own.
  return a.case_ == b.case_ && sameText(a.path_, b.path_) && sameText(a.mode_, b.mode_);
}

// The transport and fingerprint are left out altogether, not even marked as redacted.
std::string RealityPlan::description() const {
  return "RealityPlan(port: " + std::to_string(port) +
         ", host: <redacted>, sni: <redacted>, key: <redacted>, uuid: <redacted>)";
}

platform::Mirror RealityPlan::customMirror() {
  return {platform::Mirror::DisplayStyle::structure, {{"values", std::string(platform::redacted)}}};
}

bool operator==(const RealityPlan& a, const RealityPlan& b) {
  using platform::text::sameText;
  return sameText(a.endpointHost, b.endpointHost) && a.port == b.port && sameText(a.sni, b.sni) &&
         a.serverPubkey == b.serverPubkey && sameText(a.uuid, b.uuid) && a.transport == b.transport &&
         sameText(a.fingerprint, b.fingerprint);
}

std::ostream& operator<<(std::ostream& os, const RealityPlan& plan) {
  return os << plan.description();
}

}  // namespace vesk
