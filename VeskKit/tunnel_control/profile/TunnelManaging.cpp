#include "VeskKit/tunnel_control/profile/TunnelManaging.hpp"

namespace vesk {

platform::Task<void> TunnelManaging::saveOnDemand(TunnelOnDemand) { co_return; }

platform::Task<std::optional<TunnelState>> TunnelManaging::providerState() { co_return std::nullopt; }

}  // namespace vesk
