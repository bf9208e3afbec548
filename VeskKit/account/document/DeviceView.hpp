#pragma once

// One row of the account's device list.
//
// JSON form, read strictly: "id", "platform", "app_version", "device_class"
// (text), "is_this" (truth value) and "created_at" (a date by the decoder's
// rule) required; "label" (text) and "last_seen_at" (a date) may be missing
// or null. The class word is kept as text, known to DeviceClass or not.
// Written in declaration order, absent members left out.

#include <optional>
#include <string>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class DeviceView {
 public:
  const std::string& id() const { return id_; }
  // The user's name for the device.
  const std::optional<std::string>& label() const { return label_; }
  const std::string& platform() const { return platform_; }
  const std::string& appVersion() const { return appVersion_; }
  const std::optional<Date>& lastSeenAt() const { return lastSeenAt_; }
  // True on the row of the device that asked.
  bool isThis() const { return isThis_; }
  // A DeviceClass word, or any other word as sent.
  const std::string& deviceClass() const { return deviceClass_; }
  Date createdAt() const { return createdAt_; }

  // Member by member; texts as Unicode text, dates by value.
  friend bool operator==(const DeviceView& a, const DeviceView& b);

 private:
  friend struct platform::json::Coding<DeviceView>;
  DeviceView() = default;

  std::string id_;
  std::optional<std::string> label_;
  std::string platform_;
  std::string appVersion_;
  std::optional<Date> lastSeenAt_;
  bool isThis_ = false;
  std::string deviceClass_;
  Date createdAt_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeviceView> {
  static DeviceView decode(const Decoder& d);
  static Value encode(const DeviceView& device, const Encoder& e);
};

}  // namespace vesk::platform::json
