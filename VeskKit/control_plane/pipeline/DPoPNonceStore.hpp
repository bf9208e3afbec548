#pragma once

// The single-use nonce the control plane handed out for the next request
// signature. Shared by the control-plane client, the session refresher and
// the sign-in coordinator; every operation runs under one lock, so each
// nonce goes to exactly one signer.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.hpp"

namespace vesk {

class DPoPNonceStore {
 public:
  // The longest a stored nonce stays usable, in seconds.
  static constexpr std::int64_t maximumLifetime = 3600;

  DPoPNonceStore() = default;
  DPoPNonceStore(const DPoPNonceStore&) = delete;
  DPoPNonceStore& operator=(const DPoPNonceStore&) = delete;

  // Keeps the nonce until `now` plus the lifetime clamped to 0...3600
  // seconds, replacing any earlier one. An empty nonce is ignored and leaves
  // the store as it was.
  void store(std::string_view nonce, std::int64_t lifetimeSeconds, Date now);

  // The nonce when one is held and still usable (its expiry later than
  // `now`); nothing otherwise. Either way the store is emptied.
  std::optional<std::string> consume(Date now);

  // Whether consume(now) would give a nonce; changes nothing.
  bool hasUsableNonce(Date now) const;

  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> nonce_;
  std::optional<Date> expiresAt_;
};

}  // namespace vesk
