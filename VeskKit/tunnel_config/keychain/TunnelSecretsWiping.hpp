#pragma once

// The wipe of every tunnel secret the device keeps: the stored configuration
// and the WireGuard and Reality device keys. The app calls it when the user
// signs out and when the account is deleted.

namespace vesk {

class TunnelSecretsWiping {
 public:
  virtual ~TunnelSecretsWiping() = default;

  // Removes the three items; items already gone are no failure. Throws when
  // an item could not be removed. Blocking; safe from any thread.
  virtual void wipe() const = 0;

 protected:
  TunnelSecretsWiping() = default;
  TunnelSecretsWiping(const TunnelSecretsWiping&) = default;
  TunnelSecretsWiping& operator=(const TunnelSecretsWiping&) = default;
};

}  // namespace vesk
