#pragma once

// ECDSA over NIST P-256 with SHA-256: a private signing key kept as an
// OpenSSL key object, its public key in the SEC1 forms, and verification.
// Key objects are immutable once made, so a key may sign or verify from
// several threads at once; copies share the key object and its signing
// contexts.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/SecureBytes.hpp"

struct evp_pkey_st;

namespace vesk::platform {

class P256PublicKey {
 public:
  // From the 65-byte uncompressed point (0x04, x, y): nothing for any other
  // length or form, or a point not on the curve.
  static std::optional<P256PublicKey> fromX963(ByteView bytes);
  // From the 33-byte compressed point (0x02 or 0x03, x): nothing for any
  // other length or form, or an x with no point on the curve.
  static std::optional<P256PublicKey> fromCompressed(ByteView bytes);

  // 0x04, then x and y, 32 bytes each.
  std::array<std::uint8_t, 65> x963Representation() const;
  // 0x02 when y is even, 0x03 when odd, then x.
  std::array<std::uint8_t, 33> compressedRepresentation() const;

  // True when `derSignature` is a valid ECDSA signature by this key over
  // SHA-256 of `message`.
  bool isValidSignature(ByteView derSignature, ByteView message) const;

 private:
  friend class P256SigningKey;
  explicit P256PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  static std::optional<P256PublicKey> fromPoint(ByteView point);

  std::shared_ptr<evp_pkey_st> key_;
};

class P256SigningKey {
 public:
  // A fresh key from the secure generator; throws CryptoError.
  static P256SigningKey generate();

  // The key from an unencrypted PKCS#8 PrivateKeyInfo in DER, as pkcs8DER()
  // writes it; nothing when the bytes are not exactly that, for a P-256 key.
  static std::optional<P256SigningKey> fromPKCS8DER(ByteView der);

  // The private key as unencrypted PKCS#8 PrivateKeyInfo DER; the caller
  // keeps it wiped. Throws CryptoError.
  SecureBytes pkcs8DER() const;

  // An ECDSA signature over SHA-256 of `message`, DER-encoded (a SEQUENCE of
  // r and s, at most 72 bytes). Throws CryptoError.
  Bytes signature(ByteView message) const;

  static constexpr std::size_t maxSignatureSize = 72;

  P256PublicKey publicKey() const;

  static constexpr std::string_view description() { return redacted; }
  static Mirror customMirror() { return {Mirror::DisplayStyle::structure, {{"key", std::string(description())}}}; }

 private:
  // Signing contexts set up once for the key and lent to one signature at
  // a time, so signatures on several threads never share one.
  class Signers;

  explicit P256SigningKey(std::shared_ptr<evp_pkey_st> key);

  std::shared_ptr<evp_pkey_st> key_;
  std::shared_ptr<Signers> signers_;
};

// The raw form of a DER ECDSA P-256 signature: r then s, each as a 32-byte
// big-endian number. Nothing when the bytes are not one DER SEQUENCE of two
// non-negative integers that fit in 32 bytes each.
std::optional<std::array<std::uint8_t, 64>> ecdsaP256RawSignature(ByteView derSignature);

}  // namespace vesk::platform
