#include "VeskKit/tunnel_config/provider/TunnelLadderHint.hpp"

namespace vesk {

TunnelLadderHint& TunnelLadderHint::shared() {
  static TunnelLadderHint* const hint = new TunnelLadderHint;
  return *hint;
}

void TunnelLadderHint::record(const std::optional<std::vector<std::string>>& names, Date now) {
  if (!names || names->empty()) return;
  std::lock_guard guard(lock_);
  if (!tunnelDown_) return;
  names_ = *names;
  receivedAt_ = now;
}

std::vector<std::string> TunnelLadderHint::current(Date now) const {
  std::lock_guard guard(lock_);
  if (!receivedAt_) return {};
  const double age = now.timeIntervalSince(*receivedAt_);
  if (age < 0) return {};
  if (age < static_cast<double>(timeToLive.count())) return names_;
  return {};
}

void TunnelLadderHint::setTunnelDown(bool down) {
  std::lock_guard guard(lock_);
  tunnelDown_ = down;
}

bool TunnelLadderHint::isTunnelDown() const {
  std::lock_guard guard(lock_);
  return tunnelDown_;
}

void TunnelLadderHint::clear() {
  std::lock_guard guard(lock_);
  names_.clear();
  receivedAt_.reset();
}

}  // namespace vesk
