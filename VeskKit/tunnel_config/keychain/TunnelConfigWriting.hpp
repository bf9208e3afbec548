#pragma once

// Where the menu-bar tunnel model stores the configuration blob before each
// connect: the store keeps one blob and hands back the persistent reference
// of the item holding it, which goes into the VPN profile's options so that
// the tunnel provider can read the blob by that reference alone.

#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

class TunnelConfigWriting {
 public:
  virtual ~TunnelConfigWriting() = default;

  // Stores `blob` in place of the one stored before and returns the
  // persistent reference of the item holding it. Throws when it cannot.
  // Blocking; safe from any thread.
  virtual platform::Bytes save(const TunnelConfigBlob& blob) const = 0;

 protected:
  TunnelConfigWriting() = default;
  TunnelConfigWriting(const TunnelConfigWriting&) = default;
  TunnelConfigWriting& operator=(const TunnelConfigWriting&) = default;
};

}  // namespace vesk
