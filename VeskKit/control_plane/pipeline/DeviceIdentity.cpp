/*
 * Turns the device key into the text sent when signing in and pairing: the checked public key in
 * hexadecimal, a fresh nonce, and a signature over a text that joins both with the algorithm name.
 * The functions keep no state between calls. The proof covers exactly the strings passed in, so a
 * verifier needs the same three strings, letter case included, to rebuild the signed bytes.
 */
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"

#include <fmt/format.h>

#include <array>
#include <random>

#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SecureRandom.hpp"

namespace vesk {

DeviceIdentity::EncodingError::EncodingError(Kind kind, std::int64_t payload) : kind_(kind), payload_(payload) {
  if (kind == Kind::wrongLength) {
    description_ = "device public key must be 33 bytes (SEC1 compressed P-256), got " + std::to_string(payload);
    // The two counts that get a hint are whole points: 64 is two 32-byte coordinates, 65 the same
    // with a leading format byte. The compressed form is one such byte and one coordinate, 33.
    if (payload == 64) {
      description_ +=
          " \u2014 that is CryptoKit's rawRepresentation (the r\u2016s coordinate pair); use "
          "compressedRepresentation";
    } else if (payload == 65) {
      description_ +=
          " \u2014 that is the UNCOMPRESSED X9.63 form from SecKeyCopyExternalRepresentation; convert via "
          "P256.Signing.PublicKey(x963Representation:).compressedRepresentation";
    }
  } else {
    description_ = fmt::format("device public key must begin 0x02 or 0x03 (SEC1 compressed), got 0x{:02X}", payload);
  }
}

DeviceIdentity::EncodingError DeviceIdentity::EncodingError::wrongLength(std::int64_t count) {
  return EncodingError(Kind::wrongLength, count);
}

DeviceIdentity::EncodingError DeviceIdentity::EncodingError::notACompressedPoint(std::uint8_t firstByte) {
  return EncodingError(Kind::notACompressedPoint, firstByte);
}

const std::optional<std::string>& DeviceIdentity::keychainAccessGroup() {
  static const std::optional<std::string> group = "K3PQ8W2ZRN.app.vesk";
  return group;
}

KeychainDeviceKey DeviceIdentity::secureEnclaveKey(std::shared_ptr<platform::Keychain> keychain) {
  return KeychainDeviceKey(keychainTag, keychainAccessGroup(), std::move(keychain));
}

std::string DeviceIdentity::wireHex(platform::ByteView publicKey) {
  // The length comes first so that publicKey[0] exists: an empty view ends here as wrongLength(0).
  if (publicKey.size() != 33) throw EncodingError::wrongLength(static_cast<std::int64_t>(publicKey.size()));
  if (publicKey[0] != 0x02 && publicKey[0] != 0x03) throw EncodingError::notACompressedPoint(publicKey[0]);
  return platform::hexString(publicKey);
}

std::string DeviceIdentity::makeClientNonce() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::SecureRandom::fill(bytes)) {
    std::random_device device;
    // One draw fills the high 32 bits of the seed, the other the low 32; each nonce byte then
    // keeps the low 8 bits of one output.
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  }
  return platform::base64::encodeURLNoPad(bytes);
}

platform::Bytes DeviceIdentity::pairingPossessionCanonical(std::string_view pubkeyHex, std::string_view alg,
                                                           std::string_view clientNonce) {
  // The line feeds keep the fields apart: without them "ab" and "c" would give the same bytes as
  // "a" and "bc".
  std::string text = "vesk-pairing-pop-v1\n";
  text.append(pubkeyHex).append("\n").append(alg).append("\n").append(clientNonce);
  return platform::bytes(text);
}

std::string DeviceIdentity::pairingPossessionProofHex(const DeviceKey& key, std::string_view pubkeyHex,
                                                      std::string_view alg, std::string_view clientNonce) {
  return platform::hexString(key.sign(pairingPossessionCanonical(pubkeyHex, alg, clientNonce)));
}

}  // namespace vesk
