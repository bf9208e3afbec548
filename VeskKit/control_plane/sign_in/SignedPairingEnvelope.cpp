/*
 * Reads the pairing answer from JSON into an envelope and rebuilds the bytes its signature covers.
 * Parsing checks only shape, and each shape error it detects becomes the same malformedBody error.
 * Verifying the signature is a separate step for the caller, so a parsed envelope proves nothing
 * yet.
 */
#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"

#include <optional>

#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

namespace {

using platform::json::Value;

// A missing member, a null and a value of another type all fail alike; an empty string passes.
std::string textMember(const Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) throw PairingVerificationError::malformedBody();
  return it->get<std::string>();
}

// A number whose value is a whole number within 64 bits: 5 and 5.0 read, 5.5
// and a number beyond 64 bits do not. A Bool is not a number.
std::int64_t integerMember(const Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) throw PairingVerificationError::malformedBody();
  try {
    return platform::json::decodeValue<std::int64_t>(*it);
  } catch (const platform::json::DecodingError&) {
    throw PairingVerificationError::malformedBody();
  }
}

}  // namespace

SignedPairingEnvelope SignedPairingEnvelope::fromJSON(std::string_view body) {
  Value document;
  try {
    // The parser's error is translated so that callers need to handle just one error type for a
    // bad body.
    document = platform::json::parse(body);
  } catch (const platform::json::DecodingError&) {
    throw PairingVerificationError::malformedBody();
  }
  if (!document.is_object() || document.empty()) throw PairingVerificationError::malformedBody();

  // The first member that fails throws, so a half-filled envelope never reaches the caller.
  SignedPairingEnvelope envelope;
  envelope.jwt = textMember(document, "jwt");
  envelope.refreshToken = textMember(document, "refresh_token");
  envelope.userID = textMember(document, "user_id");
  envelope.deviceID = textMember(document, "device_id");
  envelope.expiresAtRaw = textMember(document, "expires_at");
  envelope.refreshExpiresAtRaw = textMember(document, "refresh_expires_at");
  envelope.clientNonce = textMember(document, "client_nonce");
  envelope.devicePublicKey = textMember(document, "device_public_key");
  envelope.devicePublicKeyAlg = textMember(document, "device_public_key_alg");
  envelope.signature = textMember(document, "signature");
  envelope.dpopNonce = textMember(document, "dpop_nonce");
  envelope.dpopNonceExpiresIn = integerMember(document, "dpop_nonce_expires_in");
  return envelope;
}

// The order of the fields is part of what was signed. The expiry goes in as text: parsing and
// printing it again could turn "10:00:00Z" into "10:00:00.000Z", and the signature would no longer
// match.
platform::Bytes SignedPairingEnvelope::canonicalBytes() const {
  return PairingCanonical::bytes(clientNonce, devicePublicKey, devicePublicKeyAlg, jwt, refreshToken, expiresAtRaw);
}

}  // namespace vesk
