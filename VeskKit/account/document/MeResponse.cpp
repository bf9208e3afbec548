#include "VeskKit/account/document/MeResponse.hpp"

#include <utility>

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

bool MeResponse::dnsAdBlockEnabled() const { return settings_ ? settings_->dnsAdBlockEnabled() : false; }

bool MeResponse::marketingNotifications() const { return settings_ ? settings_->marketingNotifications() : true; }

ComponentVersionView MeResponse::appleComponentVersion() const {
  if (clientVersions_) {
    const auto found = clientVersions_->find(std::string(APPLE_COMPONENT_ID));
    if (found != clientVersions_->end()) return found->second;
  }
  return ComponentVersionView(0, "", 0, "", {});
}

bool operator==(const MeResponse& a, const MeResponse& b) {
  using views::sameText;
  return a.user_ == b.user_ && sameText(a.email_, b.email_) && a.subscription_ == b.subscription_ &&
         a.devices_ == b.devices_ && a.settings_ == b.settings_ && a.credits_ == b.credits_ &&
         a.clientVersion_ == b.clientVersion_ && a.clientVersions_ == b.clientVersions_ &&
         sameText(a.ladder_, b.ladder_) && a.features_ == b.features_;
}

}  // namespace vesk

namespace vesk::platform::json {

namespace {

// A member whose damage must not cost the account its document: any decoding
// error reads as absent.
template <class T>
std::optional<T> decodeLeniently(const KeyedDecoder& k, std::string_view key) {
  try {
    return k.decodeIfPresent<T>(key);
  } catch (const DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

MeResponse Coding<MeResponse>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  auto user = k.decode<UserView>("user");
  auto email = k.decodeIfPresent<std::string>("email");
  auto subscription = k.decodeIfPresent<SubscriptionView>("subscription");
  auto devices = k.decode<std::vector<DeviceView>>("devices");
  auto settings = k.decodeIfPresent<SettingsView>("settings");
  auto credits = k.decodeIfPresent<CreditsView>("credits");
  auto clientVersion = k.decode<ClientVersionView>("client_version");
  auto clientVersions = k.decodeIfPresent<std::map<std::string, ComponentVersionView>>("client_versions");

  MeResponse me(std::move(user), clientVersion);
  me.email_ = std::move(email);
  me.subscription_ = std::move(subscription);
  me.devices_ = std::move(devices);
  me.settings_ = settings;
  me.credits_ = credits;
  me.clientVersions_ = std::move(clientVersions);
  // One bad entry empties the whole map, not just that entry.
  me.features_ = decodeLeniently<std::map<std::string, FeatureView>>(k, "features").value_or(
      std::map<std::string, FeatureView>{});
  me.ladder_ = decodeLeniently<std::vector<std::string>>(k, "ladder");
  return me;
}

Value Coding<MeResponse>::encode(const MeResponse& me, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("user", me.user());
  k.encodeIfPresent("email", me.email());
  k.encodeIfPresent("subscription", me.subscription());
  k.encode("devices", me.devices());
  k.encodeIfPresent("settings", me.settings());
  k.encodeIfPresent("credits", me.credits());
  k.encode("client_version", me.clientVersion());
  k.encodeIfPresent("client_versions", me.clientVersions());
  k.encode("features", me.features());
  k.encodeIfPresent("ladder", me.ladder());
  return k.take();
}

}  // namespace vesk::platform::json
