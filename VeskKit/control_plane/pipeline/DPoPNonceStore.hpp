#pragma once

// The single-use nonce the control plane handed out for the next request
// signature. Shared by the control-plane client, the session refresher and
// the sign-in coordinator; every operation runs under one lock, so each
// nonce goes to exactly one signer. A nonce meant for one call (a refusal's,
// which that call retries with) is fed with claim() and is never held, so
// no other call can take it even for a moment.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.hpp"

namespace vesk {

class DPoPNonceStore;

namespace detail {
// For tests: where an operation is when it calls the hook set with
// setNonceStoreHook. A feed is store() or claim(), a take is consume().
enum class NonceStoreStep { feeding, fed, taking, taken };
// Sets the function `store` calls on the calling thread, outside its lock,
// as each take, and each feed of an acceptable nonce, begins and once it has
// ended (nothing with an empty function), so that a test can run another
// call's take at an exact point of one call's feed, retry and next feed.
// Set it while no other thread uses the store.
void setNonceStoreHook(DPoPNonceStore& store, std::function<void(NonceStoreStep)> hook);
}  // namespace detail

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

  // Feeds the nonce of a refusal whose receiver signs its retry with it, in
  // one step: the nonce replaces any earlier one as store() would, but stays
  // the receiver's and is never held, so no other signer can take it; the
  // store is left empty. A nonce that is not acceptable is ignored and
  // leaves the store as it was.
  void claim(std::string_view nonce);

  // The nonce when one is held and still usable (its expiry later than
  // `now`); nothing otherwise. Either way the store is emptied.
  std::optional<std::string> consume(Date now);

  // Whether consume(now) would give a nonce; changes nothing.
  bool hasUsableNonce(Date now) const;

  void clear();

 private:
  friend void detail::setNonceStoreHook(DPoPNonceStore& store, std::function<void(detail::NonceStoreStep)> hook);

  void step(detail::NonceStoreStep reached) const {
    if (hook_) hook_(reached);
  }

  // Empty but in tests.
  std::function<void(detail::NonceStoreStep)> hook_;
  mutable std::mutex mutex_;
  std::optional<std::string> nonce_;
  std::optional<Date> expiresAt_;
};

}  // namespace vesk
