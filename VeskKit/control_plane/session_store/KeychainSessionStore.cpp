#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

namespace {

// The session's JSON text, wiped when it goes.
struct EncodedSession {
  std::string text;
  ~EncodedSession() { platform::wipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}); }
};

}  // namespace

KeychainSessionStore::KeychainSessionStore(std::string service, std::string account,
                                           std::optional<std::string> accessGroup,
                                           std::shared_ptr<platform::Keychain> keychain)
    : service_(std::move(service)),
      account_(std::move(account)),
      accessGroup_(std::move(accessGroup)),
      keychain_(std::move(keychain)) {}

platform::KeychainQuery KeychainSessionStore::itemQuery() const {
  platform::KeychainQuery query = platform::KeychainQuery::genericPassword(service_, account_, accessGroup_);
  query.accessible = platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  return query;
}

std::optional<SessionSecrets> KeychainSessionStore::load() {
  const platform::KeychainResult result = keychain_->copyMatching(itemQuery(), platform::KeychainReturn::data);
  if (result.status == platform::Keychain::itemNotFound) return std::nullopt;
  if (result.status != platform::Keychain::success) throw StoreError::readFailed(result.status);
  if (!result.value) throw StoreError::malformed();
  try {
    const platform::ByteView data = result.value->view();
    return VeskJSON::decoder().decode<SessionSecrets>(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  } catch (const platform::json::DecodingError&) {
    throw StoreError::malformed();
  }
}

void KeychainSessionStore::save(const SessionSecrets& session) {
  const EncodedSession encoded{VeskJSON::encoder().encode(session)};
  const platform::KeychainQuery query = itemQuery();
  const platform::ByteView data = platform::asBytes(encoded.text);
  const platform::KeychainStatus updated = keychain_->update(query, data);
  if (updated == platform::Keychain::success) return;
  if (updated != platform::Keychain::itemNotFound) throw StoreError::writeFailed(updated);
  const platform::KeychainStatus added = keychain_->add(query, data, platform::KeychainReturn::nothing).status;
  if (added != platform::Keychain::success) throw StoreError::writeFailed(added);
}

void KeychainSessionStore::clear() {
  const platform::KeychainStatus status = keychain_->remove(itemQuery());
  if (status != platform::Keychain::success && status != platform::Keychain::itemNotFound) {
    throw StoreError::deleteFailed(status);
  }
}

}  // namespace vesk
