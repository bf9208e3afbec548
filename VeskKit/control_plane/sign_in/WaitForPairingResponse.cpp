#include "VeskKit/control_plane/sign_in/WaitForPairingResponse.hpp"

namespace vesk::platform::json {

WaitForPairingResponse Coding<WaitForPairingResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  WaitForPairingResponse response;
  response.jwt = c.decode<std::string>("jwt");
  response.refreshToken = c.decode<std::string>("refresh_token");
  response.userID = c.decode<std::string>("user_id");
  response.deviceID = c.decode<std::string>("device_id");
  response.expiresAt = c.decode<Date>("expires_at");
  response.refreshExpiresAt = c.decode<Date>("refresh_expires_at");
  response.clientNonce = c.decode<std::string>("client_nonce");
  response.devicePublicKey = c.decode<std::string>("device_public_key");
  response.devicePublicKeyAlg = c.decode<std::string>("device_public_key_alg");
  response.signature = c.decode<std::string>("signature");
  response.dpopNonce = c.decode<std::string>("dpop_nonce");
  response.dpopNonceExpiresIn = c.decode<std::int64_t>("dpop_nonce_expires_in");
  return response;
}

Value Coding<WaitForPairingResponse>::encode(const WaitForPairingResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("jwt", response.jwt);
  c.encode("signature", response.signature);
  c.encode("refresh_token", response.refreshToken);
  c.encode("user_id", response.userID);
  c.encode("device_id", response.deviceID);
  c.encode("expires_at", response.expiresAt);
  c.encode("refresh_expires_at", response.refreshExpiresAt);
  c.encode("client_nonce", response.clientNonce);
  c.encode("device_public_key", response.devicePublicKey);
  c.encode("device_public_key_alg", response.devicePublicKeyAlg);
  c.encode("dpop_nonce", response.dpopNonce);
  c.encode("dpop_nonce_expires_in", response.dpopNonceExpiresIn);
  return c.take();
}

}  // namespace vesk::platform::json
