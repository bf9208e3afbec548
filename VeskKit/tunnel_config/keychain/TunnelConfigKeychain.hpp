#pragma once

// The stored tunnel configuration: one generic-password item whose data is
// the blob's JSON form, written by the app on every connect and read by the
// tunnel provider through the item's persistent reference. The store is a
// small value holding the item's address; every call is one to three
// blocking keychain calls, safe from any thread and from several processes:
// two writers adding the item at once end with one item, holding the blob
// of the later update.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelKeychainItem.hpp"
#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "platform/keychain/Keychain.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

class TunnelConfigKeychain final : public TunnelConfigWriting, public TunnelKeychainItem {
 public:
  static constexpr std::string_view defaultService = "app.vesk.tunnelconfig.v1";
  static constexpr std::string_view defaultAccount = "active";
  static constexpr bool dataProtectionKeychainDefault = true;

  class StoreError : public std::exception {
   public:
    enum class Kind { writeFailed, readFailed, deleteFailed, referenceNotReturned, itemWasNotData };

    static StoreError writeFailed(std::int32_t status) { return StoreError(Kind::writeFailed, status); }
    static StoreError readFailed(std::int32_t status) { return StoreError(Kind::readFailed, status); }
    static StoreError deleteFailed(std::int32_t status) { return StoreError(Kind::deleteFailed, status); }
    // The keychain stored the item but gave no persistent reference for it.
    static StoreError referenceNotReturned() { return StoreError(Kind::referenceNotReturned, std::nullopt); }
    // The item found by a reference holds no bytes.
    static StoreError itemWasNotData() { return StoreError(Kind::itemWasNotData, std::nullopt); }

    Kind kind() const { return kind_; }
    // The keychain's status of writeFailed, readFailed and deleteFailed.
    std::optional<std::int32_t> status() const { return status_; }

    // "writeFailed(-36)", "referenceNotReturned".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const StoreError& a, const StoreError& b) {
      return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

   private:
    StoreError(Kind kind, std::optional<std::int32_t> status);

    Kind kind_;
    std::optional<std::int32_t> status_;
    std::string description_;
  };

  // The item at `service` and `account`, in `accessGroup` when one is given,
  // of `keychain` (by default the installation's), as TunnelKeychainItem's.
  TunnelConfigKeychain(std::string service, std::string account, std::optional<std::string> accessGroup,
                       bool useDataProtectionKeychain,
                       std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());

  // Writes the blob's JSON form (the kit's encoder) into the item, adding
  // the item when there is none, and returns the item's persistent
  // reference: the one the add gave, else the current one. When another
  // writer adds the item first, its data is replaced once more. Throws
  // writeFailed with the failing status, referenceNotReturned, the errors of
  // currentReference(), and the encoder's error (nothing written then).
  platform::Bytes save(const TunnelConfigBlob& blob) const override;

  // The persistent reference of the stored item. Throws readFailed with the
  // status (item-not-found included) or referenceNotReturned.
  platform::Bytes currentReference() const;

  // The stored blob's bytes, undecoded, found by the reference alone (no
  // service, account or group): absent when the item is gone or the bytes
  // are no reference. Throws readFailed with any other failing status, or
  // itemWasNotData.
  std::optional<platform::SecureBytes> resolve(platform::ByteView reference) const;

  // Deletes the item; none stored is no failure. Throws deleteFailed.
  void deleteItem() const;
};

}  // namespace vesk
