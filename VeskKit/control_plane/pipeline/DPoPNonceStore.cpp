/*
 * Holds at most one nonce with its expiry and gives it out once. store() fills the slot, while
 * claim(), consume() and clear() leave it empty. Time comes in from the caller, so expiry is
 * judged by the `now` passed. The hook steps sit outside the locked blocks because the mutex is
 * not recursive: a hook that calls back into the store would otherwise deadlock.
 */
#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"

#include <algorithm>

namespace vesk {

bool DPoPNonceStore::isAcceptable(std::string_view nonce) {
  const auto isNonceCharacter = [](char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~/=").find(c) != std::string_view::npos;
  };
  return !nonce.empty() && nonce.size() <= maximumNonceLength &&
         std::all_of(nonce.begin(), nonce.end(), isNonceCharacter);
}

void detail::setNonceStoreHook(DPoPNonceStore& store, std::function<void(NonceStoreStep)> hook) {
  store.hook_ = std::move(hook);
}

void DPoPNonceStore::store(std::string_view nonce, std::int64_t lifetimeSeconds, Date now) {
  if (!isAcceptable(nonce)) return;
  // 7200 becomes 3600, and -5 becomes 0, which expires at `now` itself and is never usable from
  // then on, as consume() wants a strictly later expiry.
  const std::int64_t lifetime = std::clamp<std::int64_t>(lifetimeSeconds, 0, maximumLifetime);
  step(detail::NonceStoreStep::feeding);
  {
    std::lock_guard lock(mutex_);
    nonce_ = std::string(nonce);
    expiresAt_ = now.addingTimeInterval(static_cast<double>(lifetime));
  }
  step(detail::NonceStoreStep::fed);
}

void DPoPNonceStore::claim(std::string_view nonce) {
  if (!isAcceptable(nonce)) return;
  step(detail::NonceStoreStep::feeding);
  {
    std::lock_guard lock(mutex_);
    nonce_.reset();
    expiresAt_.reset();
  }
  step(detail::NonceStoreStep::fed);
}

std::optional<std::string> DPoPNonceStore::consume(Date now) {
  step(detail::NonceStoreStep::taking);
  std::optional<std::string> result;
  {
    std::lock_guard lock(mutex_);
    if (nonce_ && expiresAt_ && *expiresAt_ > now) result = std::move(nonce_);
    // Needed even after the move above, since a moved-from optional still counts as holding a
    // value.
    nonce_.reset();
    expiresAt_.reset();
  }
  step(detail::NonceStoreStep::taken);
  return result;
}

bool DPoPNonceStore::hasUsableNonce(Date now) const {
  std::lock_guard lock(mutex_);
  return nonce_ && expiresAt_ && *expiresAt_ > now;
}

void DPoPNonceStore::clear() {
  std::lock_guard lock(mutex_);
  nonce_.reset();
  expiresAt_.reset();
}

}  // namespace vesk
