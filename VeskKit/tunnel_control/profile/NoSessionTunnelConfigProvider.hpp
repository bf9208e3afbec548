#pragma once

// The provider of a signed-out app: never a configuration.

#include "VeskKit/tunnel_control/profile/TunnelConfigProviding.hpp"

namespace vesk {

class NoSessionTunnelConfigProvider final : public TunnelConfigProviding {
 public:
  platform::Task<std::optional<TunnelConfigBlob>> currentBlob() override;
};

}  // namespace vesk
