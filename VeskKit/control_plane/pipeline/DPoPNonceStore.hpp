#pragma once

// The single-use nonce the control plane handed out for the next request
// signature. Shared by the control-plane client, the session refresher and
// the sign-in coordinator; every operation runs under one lock, so each
// nonce goes to exactly one signer.

#include <cstddef>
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
  // The longest server nonce taken, in bytes.
  static constexpr std::size_t maximumNonceLength = 256;

  // Whether a nonce a server handed out may be kept and signed: 1 to
  // maximumNonceLength bytes, each an HTTP token character or one of the
  // token68 extras "/" and "=" (so any base64 form passes). A server's other
  // texts (control bytes, spaces, kilobytes) are ignored, never sent back.
  static bool isAcceptable(std::string_view nonce);

  DPoPNonceStore() = default;
  DPoPNonceStore(const DPoPNonceStore&) = delete;
  DPoPNonceStore& operator=(const DPoPNonceStore&) = delete;

  // Keeps the nonce until `now` plus the lifetime clamped to 0...3600
  // seconds, replacing any earlier one. A nonce that is not acceptable
  // (empty included) is ignored and leaves the store as it was.
  void store(std::string_view nonce, std::int64_t lifetimeSeconds, Date now);

  // The nonce when one is held and still usable (its expiry later than
  // `now`); nothing otherwise. Either way the store is emptied.
  std::optional<std::string> consume(Date now);

  // Empties the store when it holds exactly `nonce`, so that no other signer
  // takes a nonce its receiver signs with itself; a nonce stored since then
  // stays. True when it did.
  bool discard(std::string_view nonce);

  // Whether consume(now) would give a nonce; changes nothing.
  bool hasUsableNonce(Date now) const;

  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> nonce_;
  std::optional<Date> expiresAt_;
};

}  // namespace vesk
