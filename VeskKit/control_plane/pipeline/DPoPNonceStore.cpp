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

void DPoPNonceStore::store(std::string_view nonce, std::int64_t lifetimeSeconds, Date now) {
  if (!isAcceptable(nonce)) return;
  const std::int64_t lifetime = std::clamp<std::int64_t>(lifetimeSeconds, 0, maximumLifetime);
  std::lock_guard lock(mutex_);
  nonce_ = std::string(nonce);
  expiresAt_ = now.addingTimeInterval(static_cast<double>(lifetime));
}

std::optional<std::string> DPoPNonceStore::consume(Date now) {
  std::lock_guard lock(mutex_);
  std::optional<std::string> result;
  if (nonce_ && expiresAt_ && *expiresAt_ > now) result = std::move(nonce_);
  nonce_.reset();
  expiresAt_.reset();
  return result;
}

bool DPoPNonceStore::discard(std::string_view nonce) {
  std::lock_guard lock(mutex_);
  if (!nonce_ || *nonce_ != nonce) return false;
  nonce_.reset();
  expiresAt_.reset();
  return true;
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
