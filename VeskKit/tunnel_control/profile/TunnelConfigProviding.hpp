#pragma once

// Where the model gets the tunnel configuration to connect with. The app
// implements it: it assembles the blob from the session, the chosen server
// and the device's keys.
//
// The caller holds the provider until the task currentBlob() handed out has
// ended (the model holds it for its whole life, and every operation holds
// the model), so an implementation may count on itself while its task runs.

#include <optional>

#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class TunnelConfigProviding {
 public:
  TunnelConfigProviding() = default;
  TunnelConfigProviding(const TunnelConfigProviding&) = delete;
  TunnelConfigProviding& operator=(const TunnelConfigProviding&) = delete;
  virtual ~TunnelConfigProviding() = default;

  // The configuration to connect with now; none when no session is signed
  // in. May throw, a MenubarTunnelHoldError among others. Awaited on the
  // main queue.
  virtual platform::Task<std::optional<TunnelConfigBlob>> currentBlob() = 0;
};

}  // namespace vesk
