/*
 * Keeps a tunnel configuration as one JSON item in the keychain and hands out persistent
 * references to it. Saving updates the item in place, or adds it when there is none, and both ways
 * end in a reference. Resolving takes such a reference and gives back the stored bytes, still
 * encoded. Saving, looking up the reference and deleting address the item by the base query, while
 * resolving goes by the reference alone.
 */
#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"

#include <fmt/format.h>

#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {

using platform::Keychain;
using platform::KeychainReturn;
using platform::KeychainStatus;

namespace {

const char* name(TunnelConfigKeychain::StoreError::Kind kind) {
  using Kind = TunnelConfigKeychain::StoreError::Kind;
  switch (kind) {
    case Kind::writeFailed: return "writeFailed";
    case Kind::readFailed: return "readFailed";
    case Kind::deleteFailed: return "deleteFailed";
    case Kind::referenceNotReturned: return "referenceNotReturned";
    case Kind::itemWasNotData: return "itemWasNotData";
  }
  // Reached only by a value outside the enumerators; without it the function would run off its
  // end, which is undefined.
  return "";
}

// The blob's JSON text, which holds the interface key: wiped when it goes.
struct EncodedBlob {
  explicit EncodedBlob(std::string text) : text(std::move(text)) {}
  // With no copies, and so no implicit move either, one object owns the text and wipes it once.
  EncodedBlob(const EncodedBlob&) = delete;
  EncodedBlob& operator=(const EncodedBlob&) = delete;
  ~EncodedBlob() { platform::wipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}); }

  std::string text;
};

}  // namespace

// The status goes in brackets after the name, so writeFailed with status -50 reads
// "writeFailed(-50)"; without a status the name stands alone.
TunnelConfigKeychain::StoreError::StoreError(Kind kind, std::optional<std::int32_t> status)
    : kind_(kind),
      status_(status),
      description_(status ? fmt::format("{}({})", name(kind), *status) : std::string(name(kind))) {}

TunnelConfigKeychain::TunnelConfigKeychain(std::string service, std::string account,
                                           std::optional<std::string> accessGroup, bool useDataProtectionKeychain,
                                           std::shared_ptr<platform::Keychain> keychain)
    : TunnelKeychainItem(std::move(service), std::move(account), std::move(accessGroup), useDataProtectionKeychain,
                         std::move(keychain)) {}

platform::Bytes TunnelConfigKeychain::save(const TunnelConfigBlob& blob) const {
  const EncodedBlob encoded(VeskJSON::encoder().encode(blob));
  // A view into the encoded text, which must therefore outlive the last keychain call below.
  const platform::ByteView data = platform::asBytes(encoded.text);
  const platform::KeychainQuery query = baseQuery();

  const KeychainStatus updated = keychain().update(query, data);
  // An update yields only a status, so the reference takes a second query.
  if (updated == Keychain::success) return currentReference();
  if (updated != Keychain::itemNotFound) throw StoreError::writeFailed(updated);

  const platform::KeychainResult added = keychain().add(query, data, KeychainReturn::persistentReference);
  if (added.status == Keychain::success) {
    // The item is already stored here, so this error does not mean that nothing was written.
    if (!added.value) throw StoreError::referenceNotReturned();
    const platform::ByteView reference = added.value->view();
    return platform::Bytes(reference.begin(), reference.end());
  }
  if (added.status != Keychain::duplicateItem) throw StoreError::writeFailed(added.status);

  // Another writer added the item since the update: this blob replaces its.
  const KeychainStatus retried = keychain().update(query, data);
  // There is no third try: an item deleted in between ends as writeFailed with itemNotFound.
  if (retried != Keychain::success) throw StoreError::writeFailed(retried);
  return currentReference();
}

platform::Bytes TunnelConfigKeychain::currentReference() const {
  const platform::KeychainResult found = keychain().copyMatching(baseQuery(), KeychainReturn::persistentReference);
  // A missing item is an error too, as save() calls this just after a successful update.
  if (found.status != Keychain::success) throw StoreError::readFailed(found.status);
  if (!found.value) throw StoreError::referenceNotReturned();
  const platform::ByteView reference = found.value->view();
  return platform::Bytes(reference.begin(), reference.end());
}

std::optional<platform::SecureBytes> TunnelConfigKeychain::resolve(platform::ByteView reference) const {
  platform::KeychainResult found = keychain().copyByReference(reference);
  if (found.status == Keychain::itemNotFound || found.status == Keychain::invalidReference) return std::nullopt;
  if (found.status != Keychain::success) throw StoreError::readFailed(found.status);
  if (!found.value) throw StoreError::itemWasNotData();
  // A member of a local is not moved implicitly, hence the explicit move.
  return std::move(found.value);
}

void TunnelConfigKeychain::deleteItem() const {
  const KeychainStatus status = keychain().remove(baseQuery());
  // A missing item counts as deleted, so the call can be repeated.
  if (status != Keychain::success && status != Keychain::itemNotFound) throw StoreError::deleteFailed(status);
}

}  // namespace vesk
