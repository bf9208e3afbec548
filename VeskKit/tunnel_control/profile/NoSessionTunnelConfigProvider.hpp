#pragma once

// The provider of a signed-out app: never a configuration. It may be let go
// at any time: its task touches nothing of it.

#include "VeskKit/tunnel_control/profile/TunnelConfigProviding.hpp"

namespace vesk {

class NoSessionTunnelConfigProvider final : public TunnelConfigProviding {
 public:
  platform::Task<std::optional<TunnelConfigBlob>> currentBlob() override;
};

}  // namespace vesk
