#include "VeskKit/tunnel_control/profile/NoSessionTunnelConfigProvider.hpp"

namespace vesk {

platform::Task<std::optional<TunnelConfigBlob>> NoSessionTunnelConfigProvider::currentBlob() {
  co_return std::nullopt;
}

}  // namespace vesk
