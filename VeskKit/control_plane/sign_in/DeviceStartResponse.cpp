#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"

namespace vesk::platform::json {

DeviceStartResponse Coding<DeviceStartResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  DeviceStartResponse response;
  response.nonce = c.decode<std::string>("nonce");
  response.pairingCode = c.decode<std::string>("pairing_code");
  response.userCode = c.decode<std::string>("user_code");
  response.verificationURI = c.decode<std::string>("verification_uri");
  response.verificationURIComplete = c.decode<std::string>("verification_uri_complete");
  response.expiresIn = c.decode<std::int64_t>("expires_in");
  response.rotateIn = c.decode<std::int64_t>("rotate_in");
  response.interval = c.decode<std::int64_t>("interval");
  return response;
}

Value Coding<DeviceStartResponse>::encode(const DeviceStartResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("nonce", response.nonce);
  c.encode("interval", response.interval);
  c.encode("pairing_code", response.pairingCode);
  c.encode("user_code", response.userCode);
  c.encode("verification_uri", response.verificationURI);
  c.encode("verification_uri_complete", response.verificationURIComplete);
  c.encode("expires_in", response.expiresIn);
  c.encode("rotate_in", response.rotateIn);
  return c.take();
}

}  // namespace vesk::platform::json
