#pragma once

// A device key held in memory: a real P-256 key that signs like the device's
// own, and remembers what it was asked to sign, so tests can read the exact
// canonical text and verify the signature.

#include <mutex>
#include <optional>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/net/P256.hpp"

namespace vesk::testing {

class SoftwareDeviceKey final : public DeviceKey {
 public:
  SoftwareDeviceKey() : key_(platform::P256SigningKey::generate()) {}

  platform::Bytes publicKey() const override {
    const auto compressed = key_.publicKey().compressedRepresentation();
    return platform::Bytes(compressed.begin(), compressed.end());
  }

  platform::Bytes sign(platform::ByteView canonical) const override {
    {
      std::lock_guard lock(mutex_);
      lastCanonical_ = platform::Bytes(canonical.begin(), canonical.end());
      ++signCount_;
    }
    return key_.signature(canonical);
  }

  bool exists() const override { return true; }

  const platform::P256SigningKey& signingKey() const { return key_; }

  // The bytes of the last sign call, as text.
  std::optional<std::string> lastCanonical() const {
    std::lock_guard lock(mutex_);
    if (!lastCanonical_) return std::nullopt;
    return platform::string(*lastCanonical_);
  }

  int signCount() const {
    std::lock_guard lock(mutex_);
    return signCount_;
  }

 private:
  platform::P256SigningKey key_;
  mutable std::mutex mutex_;
  mutable std::optional<platform::Bytes> lastCanonical_;
  mutable int signCount_ = 0;
};

}  // namespace vesk::testing
