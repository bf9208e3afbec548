#pragma once

// The control plane's signed answer to the wait-for-pairing long poll: the
// new session and what it is bound to, signed with the service's Ed25519
// key. Read as sent: the two dates stay the received text, because the
// signature covers those exact bytes. The envelope holds the session's
// tokens and has no printing path.
//
// JSON form: an object with the twelve members "jwt", "refresh_token",
// "user_id", "device_id", "expires_at", "refresh_expires_at",
// "client_nonce", "device_public_key", "device_public_key_alg",
// "signature", "dpop_nonce" (strings) and "dpop_nonce_expires_in" (a number
// that reads as a 64-bit integer). Other members are ignored.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk {

struct SignedPairingEnvelope {
  std::string jwt;
  std::string refreshToken;
  std::string userID;
  std::string deviceID;
  // The access token's expiry, RFC 3339 text as received.
  std::string expiresAtRaw;
  // The refresh token's expiry, RFC 3339 text as received.
  std::string refreshExpiresAtRaw;
  // The client nonce this device sent when it started the pairing; empty
  // for a device grant.
  std::string clientNonce;
  // Hexadecimal form of the device public key the session is bound to.
  std::string devicePublicKey;
  std::string devicePublicKeyAlg;
  // The service's Ed25519 signature, base64url.
  std::string signature;
  // The first server nonce for request signatures, and its lifetime.
  std::string dpopNonce;
  std::int64_t dpopNonceExpiresIn = 0;

  // Reads an answer body. The top level must be an object with at least one
  // member; every member above must be present with its JSON type (null
  // counts as absent). Nothing is trimmed or checked for content: an empty
  // string is accepted here. Throws PairingVerificationError::malformedBody
  // for anything else.
  static SignedPairingEnvelope fromJSON(std::string_view body);

  // The signed bytes: PairingCanonical of clientNonce, devicePublicKey,
  // devicePublicKeyAlg, jwt, refreshToken and expiresAtRaw, as received.
  // Throws std::length_error for a field too long to frame.
  platform::Bytes canonicalBytes() const;

  friend bool operator==(const SignedPairingEnvelope&, const SignedPairingEnvelope&) = default;
};

}  // namespace vesk
