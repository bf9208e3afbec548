#pragma once

// The device key's keychain names and the wire forms the sign-in calls
// carry: the public key in hexadecimal, the client nonce and the proof of
// possession.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"
#include "platform/keychain/Keychain.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

struct DeviceIdentity {
  DeviceIdentity() = delete;

  // Why bytes are not a public key the sign-in calls take.
  class EncodingError : public std::exception {
   public:
    enum class Kind { wrongLength, notACompressedPoint };

    static EncodingError wrongLength(std::int64_t count);
    static EncodingError notACompressedPoint(std::uint8_t firstByte);

    Kind kind() const { return kind_; }
    // The byte count of wrongLength, the first byte of notACompressedPoint.
    std::int64_t payload() const { return payload_; }

    // "device public key must be 33 bytes (SEC1 compressed P-256), got 65 —
    // …", "device public key must begin 0x02 or 0x03 (SEC1 compressed), got
    // 0x04".
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const EncodingError& a, const EncodingError& b) {
      return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

   private:
    EncodingError(Kind kind, std::int64_t payload);

    Kind kind_;
    std::int64_t payload_;
    std::string description_;
  };

  static constexpr std::string_view keychainTag = "app.vesk.devicekey.v1";
  static const std::optional<std::string>& keychainAccessGroup();  // "K3PQ8W2ZRN.app.vesk"

  // The device key: keychainTag in keychainAccessGroup, held by `keychain`.
  static KeychainDeviceKey secureEnclaveKey(
      std::shared_ptr<platform::Keychain> keychain = platform::Keychain::standard());

  // The 33-byte compressed public key as 66 lower-case hexadecimal digits.
  // Throws EncodingError for any other count or a first byte other than
  // 0x02 or 0x03.
  static std::string wireHex(platform::ByteView publicKey);

  // 16 fresh random bytes as unpadded base64url: 22 characters. Falls back
  // to the system's general generator when the secure one fails.
  static std::string makeClientNonce();

  // "vesk-pairing-pop-v1\n" + pubkeyHex + "\n" + alg + "\n" + clientNonce,
  // as UTF-8, without a final line feed.
  static platform::Bytes pairingPossessionCanonical(std::string_view pubkeyHex, std::string_view alg,
                                                    std::string_view clientNonce);

  // The key's signature of the possession text, as lower-case hexadecimal.
  // Throws what the key's sign throws.
  static std::string pairingPossessionProofHex(const DeviceKey& key, std::string_view pubkeyHex, std::string_view alg,
                                               std::string_view clientNonce);
};

}  // namespace vesk
