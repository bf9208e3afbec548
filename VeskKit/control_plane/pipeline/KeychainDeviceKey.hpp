#pragma once

// The device key as this host keeps it: a P-256 private key in a key item
// of the keychain, found by its application tag (and access group). The
// keychain makes the key, signs with it and gives its public key; the
// private key never reaches a caller. Not bound to hardware: the key is as
// safe as the keychain that holds it.
//
// A value: copies address the same key item. Every operation may make a
// blocking keychain call (off the main queue) and is safe from any thread.
//
// The key is read and decoded once and then kept, in memory and in this
// layer only, by every KeychainDeviceKey of the process that addresses the
// same item of the same keychain: publicKey() and sign() use the kept key.
// createIfNeeded() and exists() always ask the keychain and keep what it
// answers, so a key deleted or made anew elsewhere is seen there; deleteKey()
// drops the kept key, and a signature that fails with the kept key reads the
// item once more before it gives up.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/keychain/Keychain.hpp"

namespace vesk {

class KeychainDeviceKey final : public DeviceKey {
 public:
  class KeyError : public std::exception {
   public:
    enum class Kind {
      accessControlFailed,
      generationFailed,
      signingFailed,
      deletionFailed,
      notProvisioned,
      publicKeyUnavailable,
      publicKeyMalformed,
    };

    // The key's protection could not be set up (status -50). Nothing here
    // makes one: kept for callers that map every case.
    static KeyError accessControlFailed(std::int32_t status);
    // The key could not be made: the keychain's failure in words, or
    // "unknown".
    static KeyError generationFailed(std::string reason);
    static KeyError signingFailed(std::string reason);
    // The key item could not be deleted: the keychain's status.
    static KeyError deletionFailed(std::int32_t status);
    // No key was found, or it could not be looked up.
    static KeyError notProvisioned();
    static KeyError publicKeyUnavailable();
    static KeyError publicKeyMalformed();

    Kind kind() const { return kind_; }
    // The status of accessControlFailed and deletionFailed.
    std::optional<std::int32_t> status() const { return status_; }
    // The reason of generationFailed and signingFailed.
    const std::optional<std::string>& reason() const { return reason_; }

    // "notProvisioned", "deletionFailed(-36)",
    // "generationFailed(\"I/O failure (-36)\")".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const KeyError& a, const KeyError& b) {
      return a.kind_ == b.kind_ && a.status_ == b.status_ && a.reason_ == b.reason_;
    }

   private:
    explicit KeyError(Kind kind) : kind_(kind) {}
    void describe();

    Kind kind_;
    std::optional<std::int32_t> status_;
    std::optional<std::string> reason_;
    std::string description_;
  };

  // The key tagged with the UTF-8 bytes of `tag` in `accessGroup` (absent:
  // the default group) of `keychain`.
  KeychainDeviceKey(std::string_view tag, std::optional<std::string> accessGroup,
                    std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());
  KeychainDeviceKey(const KeychainDeviceKey& other);

  const platform::Bytes& tag() const { return tag_; }
  const std::optional<std::string>& accessGroup() const { return accessGroup_; }

  // The stored key, made first when the keychain says there is none. Any
  // other failure of the lookup throws notProvisioned and makes nothing, so
  // a passing read failure never replaces the key the control plane knows.
  // When another caller makes the key at the same moment, the one stored
  // first is returned to both. Throws KeyError.
  platform::KeychainKey createIfNeeded() const;

  // Deletes the key item; deleting a missing key succeeds. Throws
  // deletionFailed.
  void deleteKey() const;

  // Throw notProvisioned when there is no key, publicKeyUnavailable,
  // publicKeyMalformed or signingFailed; what passes through
  // (platform::passesThrough: a CancellationError, a std::bad_alloc, a
  // programming error) goes on as thrown, and a kept key stays kept.
  platform::Bytes publicKey() const override;
  platform::Bytes sign(platform::ByteView canonical) const override;
  // Whether the lookup finds the key (false when it fails).
  bool exists() const override;

 private:
  class KeptKey;

  platform::KeychainQuery query() const;
  // The key read from the keychain and kept; notProvisioned when the lookup
  // does not give one.
  std::shared_ptr<const platform::KeychainKey> lookUp() const;
  // The kept key, read first when none is kept.
  std::shared_ptr<const platform::KeychainKey> current() const;

  platform::Bytes tag_;
  std::optional<std::string> accessGroup_;
  std::shared_ptr<platform::Keychain> keychain_;
  std::shared_ptr<KeptKey> kept_;
};

}  // namespace vesk
