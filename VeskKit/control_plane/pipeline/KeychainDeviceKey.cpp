#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

using platform::Keychain;

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::accessControlFailed(std::int32_t status) {
  KeyError e(Kind::accessControlFailed);
  e.status_ = status;
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::generationFailed(std::string reason) {
  KeyError e(Kind::generationFailed);
  e.reason_ = std::move(reason);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::signingFailed(std::string reason) {
  KeyError e(Kind::signingFailed);
  e.reason_ = std::move(reason);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::deletionFailed(std::int32_t status) {
  KeyError e(Kind::deletionFailed);
  e.status_ = status;
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::notProvisioned() {
  KeyError e(Kind::notProvisioned);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::publicKeyUnavailable() {
  KeyError e(Kind::publicKeyUnavailable);
  e.describe();
  return e;
}

KeychainDeviceKey::KeyError KeychainDeviceKey::KeyError::publicKeyMalformed() {
  KeyError e(Kind::publicKeyMalformed);
  e.describe();
  return e;
}

void KeychainDeviceKey::KeyError::describe() {
  switch (kind_) {
    case Kind::accessControlFailed:
      description_ = "accessControlFailed(" + std::to_string(*status_) + ")";
      break;
    case Kind::generationFailed:
      description_ = "generationFailed(" + platform::text::quotedDebug(*reason_) + ")";
      break;
    case Kind::signingFailed:
      description_ = "signingFailed(" + platform::text::quotedDebug(*reason_) + ")";
      break;
    case Kind::deletionFailed:
      description_ = "deletionFailed(" + std::to_string(*status_) + ")";
      break;
    case Kind::notProvisioned:
      description_ = "notProvisioned";
      break;
    case Kind::publicKeyUnavailable:
      description_ = "publicKeyUnavailable";
      break;
    case Kind::publicKeyMalformed:
      description_ = "publicKeyMalformed";
      break;
  }
}

KeychainDeviceKey::KeychainDeviceKey(std::string_view tag, std::optional<std::string> accessGroup,
                                     std::shared_ptr<platform::Keychain> keychain)
    : tag_(platform::bytes(tag)), accessGroup_(std::move(accessGroup)), keychain_(std::move(keychain)) {}

KeychainDeviceKey::KeychainDeviceKey(const KeychainDeviceKey& other)
    : DeviceKey(), tag_(other.tag_), accessGroup_(other.accessGroup_), keychain_(other.keychain_) {}

platform::KeychainQuery KeychainDeviceKey::query() const { return platform::KeychainQuery::key(tag_, accessGroup_); }

platform::KeychainKey KeychainDeviceKey::lookUp() const {
  auto found = keychain_->copyKey(query());
  if (found.status != Keychain::success || !found.key) throw KeyError::notProvisioned();
  return std::move(*found.key);
}

platform::KeychainKey KeychainDeviceKey::createIfNeeded() const {
  auto found = keychain_->copyKey(query());
  if (found.status == Keychain::success && found.key) return std::move(*found.key);
  if (found.status != Keychain::itemNotFound) throw KeyError::notProvisioned();

  auto attributes = query();
  attributes.accessible = platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  auto made = keychain_->generateKey(attributes);
  if (made.status == Keychain::success && made.key) return std::move(*made.key);
  // Another caller stored a key since the lookup: that one is the key.
  if (made.status == Keychain::duplicateItem) return lookUp();
  throw KeyError::generationFailed(made.status == Keychain::success ? "unknown" : Keychain::describe(made.status));
}

void KeychainDeviceKey::deleteKey() const {
  const auto status = keychain_->remove(query());
  if (status != Keychain::success && status != Keychain::itemNotFound) throw KeyError::deletionFailed(status);
}

platform::Bytes KeychainDeviceKey::publicKey() const {
  const auto key = lookUp();
  std::array<std::uint8_t, 65> external{};
  try {
    external = key.publicKey().x963Representation();
  } catch (const std::exception&) {
    throw KeyError::publicKeyUnavailable();
  }
  const auto parsed = platform::P256PublicKey::fromX963(external);
  if (!parsed) throw KeyError::publicKeyMalformed();
  const auto compressed = parsed->compressedRepresentation();
  return platform::Bytes(compressed.begin(), compressed.end());
}

platform::Bytes KeychainDeviceKey::sign(platform::ByteView canonical) const {
  const auto key = lookUp();
  try {
    return key.signature(canonical);
  } catch (const std::exception& error) {
    const std::string reason = error.what();
    throw KeyError::signingFailed(reason.empty() ? "unknown" : reason);
  }
}

bool KeychainDeviceKey::exists() const {
  const auto found = keychain_->copyKey(query());
  return found.status == Keychain::success && found.key.has_value();
}

}  // namespace vesk
