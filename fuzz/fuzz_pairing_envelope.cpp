// Reads arbitrary bytes as the control plane's signed pairing answer. The
// only refusal allowed is malformedBody; an envelope that reads must read
// back equal from its own JSON form, and verifying it, against this device's
// own nonce and key taken from it so that every later check is reached, must
// only ever refuse: no bytes forge the pinned key's signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"
#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"
#include "platform/core/JSON.hpp"

namespace {

// RFC 8032's first test key: its signatures over pairing answers are known to
// no one.
constexpr std::string_view pinned = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

vesk::platform::json::Value jsonForm(const vesk::SignedPairingEnvelope& e) {
  return {{"jwt", e.jwt},
          {"refresh_token", e.refreshToken},
          {"user_id", e.userID},
          {"device_id", e.deviceID},
          {"expires_at", e.expiresAtRaw},
          {"refresh_expires_at", e.refreshExpiresAtRaw},
          {"client_nonce", e.clientNonce},
          {"device_public_key", e.devicePublicKey},
          {"device_public_key_alg", e.devicePublicKeyAlg},
          {"signature", e.signature},
          {"dpop_nonce", e.dpopNonce},
          {"dpop_nonce_expires_in", e.dpopNonceExpiresIn}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  vesk::SignedPairingEnvelope envelope;
  try {
    envelope = vesk::SignedPairingEnvelope::fromJSON(body);
  } catch (const vesk::PairingVerificationError& e) {
    if (e.kind() != vesk::PairingVerificationError::Kind::malformedBody) std::abort();
    return 0;
  }
  if (!(vesk::SignedPairingEnvelope::fromJSON(jsonForm(envelope).dump()) == envelope)) std::abort();

  try {
    const vesk::VerifiedPairing pairing(envelope, envelope.clientNonce, envelope.devicePublicKey, pinned,
                                        vesk::Date(0), std::nullopt);
    std::abort();
  } catch (const vesk::PairingVerificationError&) {
  }
  return 0;
}
