/*
 * Reads the stored private key, derives its public half on each load, and makes and stores a new
 * key when none is found. loadOrCreate() goes read, generate, add, and on a duplicate reads again,
 * so the keychain's refusal of a second item settles which key wins. No lock or cached key is kept
 * here; the calls share only the address from baseQuery().
 */
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"

#include <fmt/format.h>

#include "platform/net/X25519.hpp"

namespace vesk {

using platform::Keychain;
using platform::KeychainReturn;
using platform::KeychainStatus;

namespace {

// The first three kinds read the value without a check, which holds because their factories always
// pass one; itemWasNotData passes none and its text needs none.
std::string describe(TunnelDeviceKeyStore::StoreError::Kind kind, std::optional<std::int64_t> value) {
  using Kind = TunnelDeviceKeyStore::StoreError::Kind;
  switch (kind) {
    case Kind::readFailed: return fmt::format("readFailed({})", *value);
    case Kind::writeFailed: return fmt::format("writeFailed({})", *value);
    case Kind::storedKeyMalformed: return fmt::format("storedKeyMalformed(bytes: {})", *value);
    case Kind::itemWasNotData: return "itemWasNotData";
  }
  return "";
}

// The pair of a stored key; the item is never touched here.
TunnelDeviceKeyPair keyPair(platform::SecureBytes stored) {
  if (stored.size() != 32) {
    throw TunnelDeviceKeyStore::StoreError::storedKeyMalformed(static_cast<std::int64_t>(stored.size()));
  }
  // The public key is worked out before the stored bytes are moved into the pair, because the key
  // is built from a view of them.
  const auto key = platform::X25519PrivateKey::fromRaw(stored.view());
  const auto publicKey = key->publicKey();
  return {std::move(stored), platform::Bytes(publicKey.begin(), publicKey.end())};
}

}  // namespace

TunnelDeviceKeyStore::StoreError::StoreError(Kind kind, std::optional<std::int64_t> value)
    : kind_(kind), value_(value), description_(describe(kind, value)) {}

std::optional<std::int32_t> TunnelDeviceKeyStore::StoreError::status() const {
  if (kind_ != Kind::readFailed && kind_ != Kind::writeFailed) return std::nullopt;
  // The cast loses nothing: for these two kinds the 64-bit value was widened from a 32-bit status
  // by the factory.
  return static_cast<std::int32_t>(*value_);
}

std::optional<std::int64_t> TunnelDeviceKeyStore::StoreError::bytes() const {
  if (kind_ != Kind::storedKeyMalformed) return std::nullopt;
  return value_;
}

TunnelDeviceKeyStore::TunnelDeviceKeyStore(std::string service, std::string account,
                                           std::optional<std::string> accessGroup, bool useDataProtectionKeychain,
                                           std::shared_ptr<platform::Keychain> keychain)
    : TunnelKeychainItem(std::move(service), std::move(account), std::move(accessGroup), useDataProtectionKeychain,
                         std::move(keychain)) {}

std::optional<platform::SecureBytes> TunnelDeviceKeyStore::read() const {
  platform::KeychainResult found = keychain().copyMatching(baseQuery(), KeychainReturn::data);
  if (found.status == Keychain::itemNotFound) return std::nullopt;
  if (found.status != Keychain::success) throw StoreError::readFailed(found.status);
  if (!found.value) throw StoreError::itemWasNotData();
  return std::move(found.value);
}

TunnelDeviceKeyPair TunnelDeviceKeyStore::loadOrCreate() const {
  if (auto stored = read()) return keyPair(std::move(*stored));

  const platform::X25519PrivateKey key = platform::X25519PrivateKey::generate();
  platform::SecureBytes made = key.rawRepresentation();
  // The new key is returned only after this add succeeds, so a caller never registers a public key
  // whose private half was not kept.
  const KeychainStatus added = keychain().add(baseQuery(), made.view(), KeychainReturn::nothing).status;
  if (added == Keychain::success) {
    const auto publicKey = key.publicKey();
    return {std::move(made), platform::Bytes(publicKey.begin(), publicKey.end())};
  }
  if (added != Keychain::duplicateItem) throw StoreError::writeFailed(added);

  // Another caller stored a key since the read: that one is the device's.
  if (auto stored = read()) return keyPair(std::move(*stored));
  // The add met an item that was gone again by the second read. There is no further retry; the
  // caller gets writeFailed with the duplicate status.
  throw StoreError::writeFailed(Keychain::duplicateItem);
}

void TunnelDeviceKeyStore::deleteItem() const {
  const KeychainStatus status = keychain().remove(baseQuery());
  // StoreError has no kind for deletion, so a failed removal is reported as writeFailed.
  if (status != Keychain::success && status != Keychain::itemNotFound) throw StoreError::writeFailed(status);
}

}  // namespace vesk
