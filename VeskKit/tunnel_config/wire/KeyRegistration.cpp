#include "VeskKit/tunnel_config/wire/KeyRegistration.hpp"

namespace vesk::platform::json {

WGKeyRegistrationRequest Coding<WGKeyRegistrationRequest>::decode(const Decoder& d) {
  return WGKeyRegistrationRequest(d.keyed().decode<std::string>("wg_public_key"));
}

Value Coding<WGKeyRegistrationRequest>::encode(const WGKeyRegistrationRequest& request, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("wg_public_key", request.wgPublicKey);
  return k.take();
}

RealityKeyRegistrationRequest Coding<RealityKeyRegistrationRequest>::decode(const Decoder& d) {
  return RealityKeyRegistrationRequest(d.keyed().decode<std::string>("reality_public_key"));
}

Value Coding<RealityKeyRegistrationRequest>::encode(const RealityKeyRegistrationRequest& request,
                                                    const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("reality_public_key", request.realityPublicKey);
  return k.take();
}

WGKeyRegistration Coding<WGKeyRegistration>::decode(const Decoder& d) {
  return WGKeyRegistration(d.keyed().decode<std::string>("assigned_ipv4"));
}

Value Coding<WGKeyRegistration>::encode(const WGKeyRegistration& registration, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("assigned_ipv4", registration.assignedIPv4);
  return k.take();
}

}  // namespace vesk::platform::json
