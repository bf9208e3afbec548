#include "VeskKit/control_plane/sign_in/DeviceStartRequest.hpp"

namespace vesk::platform::json {

DeviceStartRequest Coding<DeviceStartRequest>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  DeviceStartRequest request;
  request.devicePubkey = c.decode<std::string>("device_pubkey");
  request.platform = c.decode<std::string>("platform");
  request.deviceClass = c.decode<std::string>("device_class");
  request.deviceLabel = c.decodeIfPresent<std::string>("device_label");
  request.appVersion = c.decode<std::string>("app_version");
  request.nonce = c.decodeIfPresent<std::string>("nonce");
  return request;
}

Value Coding<DeviceStartRequest>::encode(const DeviceStartRequest& request, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("device_pubkey", request.devicePubkey);
  c.encode("platform", request.platform);
  c.encode("device_class", request.deviceClass);
  c.encodeIfPresent("device_label", request.deviceLabel);
  c.encode("app_version", request.appVersion);
  c.encodeIfPresent("nonce", request.nonce);
  return c.take();
}

}  // namespace vesk::platform::json
