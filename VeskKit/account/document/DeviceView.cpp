#include "VeskKit/account/document/DeviceView.hpp"

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

bool operator==(const DeviceView& a, const DeviceView& b) {
  using views::sameText;
  return sameText(a.id_, b.id_) && sameText(a.label_, b.label_) && sameText(a.platform_, b.platform_) &&
         sameText(a.appVersion_, b.appVersion_) && a.lastSeenAt_ == b.lastSeenAt_ && a.isThis_ == b.isThis_ &&
         sameText(a.deviceClass_, b.deviceClass_) && a.createdAt_ == b.createdAt_;
}

}  // namespace vesk

namespace vesk::platform::json {

DeviceView Coding<DeviceView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  DeviceView device;
  device.id_ = k.decode<std::string>("id");
  device.label_ = k.decodeIfPresent<std::string>("label");
  device.platform_ = k.decode<std::string>("platform");
  device.appVersion_ = k.decode<std::string>("app_version");
  device.lastSeenAt_ = k.decodeIfPresent<Date>("last_seen_at");
  device.isThis_ = k.decode<bool>("is_this");
  device.deviceClass_ = k.decode<std::string>("device_class");
  device.createdAt_ = k.decode<Date>("created_at");
  return device;
}

Value Coding<DeviceView>::encode(const DeviceView& device, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("id", device.id());
  k.encodeIfPresent("label", device.label());
  k.encode("platform", device.platform());
  k.encode("app_version", device.appVersion());
  k.encodeIfPresent("last_seen_at", device.lastSeenAt());
  k.encode("is_this", device.isThis());
  k.encode("device_class", device.deviceClass());
  k.encode("created_at", device.createdAt());
  return k.take();
}

}  // namespace vesk::platform::json
