#pragma once

// The device's WireGuard key: one generic-password item whose data is the
// raw 32-byte X25519 private key, made on first use and kept for good (a
// new key only after the item was deleted). The store is a small value
// holding the item's address; every call is one to three blocking keychain
// calls, safe from any thread and from several processes: callers making
// the key at once all get the one stored first.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyPair.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelKeychainItem.hpp"
#include "platform/keychain/Keychain.hpp"

namespace vesk {

class TunnelDeviceKeyStore : public TunnelKeychainItem {
 public:
  static constexpr std::string_view defaultService = "app.vesk.wgkey.v1";
  static constexpr std::string_view defaultAccount = "active";

  class StoreError : public std::exception {
   public:
    enum class Kind { readFailed, writeFailed, storedKeyMalformed, itemWasNotData };

    static StoreError readFailed(std::int32_t status) { return StoreError(Kind::readFailed, status); }
    static StoreError writeFailed(std::int32_t status) { return StoreError(Kind::writeFailed, status); }
    // The item holds this many bytes instead of 32.
    static StoreError storedKeyMalformed(std::int64_t bytes) { return StoreError(Kind::storedKeyMalformed, bytes); }
    static StoreError itemWasNotData() { return StoreError(Kind::itemWasNotData, std::nullopt); }

    Kind kind() const { return kind_; }
    // The keychain's status of readFailed and writeFailed.
    std::optional<std::int32_t> status() const;
    // The byte count of storedKeyMalformed.
    std::optional<std::int64_t> bytes() const;

    // "readFailed(-36)", "storedKeyMalformed(bytes: 31)", "itemWasNotData".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const StoreError& a, const StoreError& b) {
      return a.kind_ == b.kind_ && a.value_ == b.value_;
    }

   private:
    StoreError(Kind kind, std::optional<std::int64_t> value);

    Kind kind_;
    std::optional<std::int64_t> value_;
    std::string description_;
  };

  // The item at `service` and `account`, in `accessGroup` when one is given,
  // of `keychain` (by default the installation's), as TunnelKeychainItem's.
  TunnelDeviceKeyStore(std::string service, std::string account, std::optional<std::string> accessGroup,
                       bool useDataProtectionKeychain,
                       std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());

  // The stored key, or a new one stored first. When another caller stores a
  // key meanwhile, that key is returned and the new one dropped. A stored
  // item that is not 32 bytes throws storedKeyMalformed and is left as it
  // is. Throws readFailed and writeFailed with the failing status,
  // itemWasNotData, and the X25519 layer's CryptoError.
  TunnelDeviceKeyPair loadOrCreate() const;

  // Deletes the item; none stored is no failure. Throws writeFailed.
  void deleteItem() const;

 private:
  // The stored key's bytes; absent when there is no item.
  std::optional<platform::SecureBytes> read() const;
};

}  // namespace vesk
