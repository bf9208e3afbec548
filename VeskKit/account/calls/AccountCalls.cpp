#include "VeskKit/account/calls/AccountCalls.hpp"

#include "VeskKit/account/calls/UpdateSettingsRequest.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

namespace vesk {

namespace {

constexpr std::string_view mePath = "/v1/me";

ControlPlaneCredentials credentials(const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                                    std::int64_t unixSeconds) {
  return {bearer, key, std::string(nonce), unixSeconds};
}

}  // namespace

MeResponse me(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
              std::string_view nonce, std::int64_t unixSeconds) {
  return me(client, bearer, key, nonce, unixSeconds, TunnelLadderHint::shared(), [] { return Date::now(); });
}

MeResponse me(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
              std::string_view nonce, std::int64_t unixSeconds, TunnelLadderHint& hint, const std::function<Date()>& now) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, mePath, "GET", credentials(bearer, key, nonce, unixSeconds));
  MeResponse document = ControlPlaneCall::decodeSuccess<MeResponse>(answer);
  // The hint keeps only what a successful answer carried, and only while
  // the tunnel is down; record() holds its lock for exactly that check.
  hint.record(document.ladder(), now());
  return document;
}

UpdateWallState updateWall(const ControlPlaneClient& client, std::string_view ownVersionName,
                           const std::string& bearer, const DeviceKey& key, std::string_view nonce,
                           std::int64_t unixSeconds) {
  const MeResponse document = me(client, bearer, key, nonce, unixSeconds);
  return updateWallState(document.appleComponentVersion().requiresUpgrade(ownVersionName));
}

DeletionPreview deletionPreview(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                                std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse answer = ControlPlaneCall::signedSend(client, "/v1/me/deletion-preview", "GET",
                                                                     credentials(bearer, key, nonce, unixSeconds));
  return ControlPlaneCall::decodeSuccess<DeletionPreview>(answer);
}

void deleteAccount(const ControlPlaneClient& client, const std::string& bearer, const DeviceKey& key,
                   std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, mePath, "DELETE", credentials(bearer, key, nonce, unixSeconds));
  ControlPlaneCall::requireSuccess(answer);
}

SettingsView updateAdBlock(const ControlPlaneClient& client, bool enabled, const std::string& bearer,
                           const DeviceKey& key, std::string_view nonce, std::int64_t unixSeconds) {
  const platform::HTTPResponse answer =
      ControlPlaneCall::signedSend(client, "/v1/me/settings", "PUT", UpdateSettingsRequest{enabled, std::nullopt},
                                   credentials(bearer, key, nonce, unixSeconds));
  return ControlPlaneCall::decodeSuccess<SettingsView>(answer);
}

GlobalStatsResponse publicGlobalStats(const ControlPlaneClient& client, std::string_view clientTag) {
  const platform::HTTPResponse answer = ControlPlaneCall::publicGet(client, "/v1/stats/global", clientTag);
  return ControlPlaneCall::decodeSuccess<GlobalStatsResponse>(answer);
}

}  // namespace vesk
