#pragma once

// The account document: the control plane's answer to GET "/v1/me". A plain
// value, decoded once per call and never changed; documents come only from
// decoding.
//
// JSON form, read in this order, the first failure ending the decode with
// its coding path: "user" (UserView) required; "email" (text),
// "subscription" (SubscriptionView) optional; "devices" (list of DeviceView,
// may be empty) required; "settings" (SettingsView), "credits"
// (CreditsView) optional; "client_version" (ClientVersionView) required;
// "client_versions" (map of ComponentVersionView) optional. Two members are
// read leniently and never fail the document: "features" (map of
// FeatureView) reads as the empty map when missing, null, not an object or
// when any entry fails; "ladder" (list of text) reads as none when it is
// anything but a list of text, and an empty list stays empty. Optional
// members treat missing and null alike; other members are ignored.
// Written in the same member order: "user", "devices", "client_version" and
// "features" ({} when empty) always, the others only when present.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/account/document/ClientVersionView.hpp"
#include "VeskKit/account/document/ComponentVersionView.hpp"
#include "VeskKit/account/document/CreditsView.hpp"
#include "VeskKit/account/document/DeviceView.hpp"
#include "VeskKit/account/document/FeatureView.hpp"
#include "VeskKit/account/document/SettingsView.hpp"
#include "VeskKit/account/document/SubscriptionView.hpp"
#include "VeskKit/account/document/UserView.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

class MeResponse {
 public:
  const UserView& user() const { return user_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::optional<SubscriptionView>& subscription() const { return subscription_; }
  // In wire order.
  const std::vector<DeviceView>& devices() const { return devices_; }
  const std::optional<SettingsView>& settings() const { return settings_; }
  const std::optional<CreditsView>& credits() const { return credits_; }
  const ClientVersionView& clientVersion() const { return clientVersion_; }
  // Keyed by component id, as sent.
  const std::optional<std::map<std::string, ComponentVersionView>>& clientVersions() const { return clientVersions_; }
  // The account's protocol ladder, protocol names in the control plane's order.
  const std::optional<std::vector<std::string>>& ladder() const { return ladder_; }
  // Keyed by feature key, as sent; see isFeatureEnabled.
  const std::map<std::string, FeatureView>& features() const { return features_; }

  // The settings' ad-blocking switch; off without settings.
  bool dnsAdBlockEnabled() const;
  // The settings' marketing switch; on without settings.
  bool marketingNotifications() const;
  // The record under APPLE_COMPONENT_ID; without one, a record of zeros, empty
  // names and no channels, for which neither name comparison is ever true.
  ComponentVersionView appleComponentVersion() const;

  // Member by member: devices and ladder in order, maps as key sets (keys as
  // they stand) with equal values; none equals only none.
  friend bool operator==(const MeResponse& a, const MeResponse& b);

 private:
  friend struct platform::json::Coding<MeResponse>;
  MeResponse(UserView user, ClientVersionView clientVersion)
      : user_(std::move(user)), clientVersion_(clientVersion) {}

  UserView user_;
  std::optional<std::string> email_;
  std::optional<SubscriptionView> subscription_;
  std::vector<DeviceView> devices_;
  std::optional<SettingsView> settings_;
  std::optional<CreditsView> credits_;
  ClientVersionView clientVersion_;
  std::optional<std::map<std::string, ComponentVersionView>> clientVersions_;
  std::optional<std::vector<std::string>> ladder_;
  std::map<std::string, FeatureView> features_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<MeResponse> {
  static MeResponse decode(const Decoder& d);
  static Value encode(const MeResponse& me, const Encoder& e);
};

}  // namespace vesk::platform::json
