#include "VeskKit/support/announcements/AnnouncementCalls.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/support/wire/SupportIDSegment.hpp"

namespace vesk {

namespace {

// What the mark calls send: an empty JSON object.
struct EmptyObject {};

}  // namespace

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<EmptyObject> {
  static Value encode(const EmptyObject&, const Encoder& e) { return KeyedEncoder(e).take(); }
};

}  // namespace vesk::platform::json

namespace vesk {

namespace {

constexpr std::string_view announcementsPath = "/v1/me/announcements";

AnnouncementFailure serverFailure(const platform::HTTPResponse& response) {
  return AnnouncementFailure::server(response.statusCode);
}

// A thrown unexpected status is server with its status, any other failure
// thrown unreachable; a refused answer, and a 2xx one that does not decode,
// are server with the answer's status.
constexpr ControlPlaneCall::FailureMapping<AnnouncementFailure> announcementFailures{
    .thrown = &AnnouncementFailure::classify,
    .refused = &serverFailure,
    .undecodable = &serverFailure,
};

// "/v1/me/announcements/<id>", then "read" as one more segment when asked.
platform::URL announcementURL(const ControlPlaneClient& client, std::string_view id, bool read) {
  platform::URL url = client.endpointURL(announcementsPath).appendingPathComponent(id, supportIDSegmentCharacters);
  if (read) url = url.appendingPathComponent("read");
  return url;
}

}  // namespace

Expected<AnnouncementsResponse, AnnouncementFailure> announcements(const ControlPlaneClient& client,
                                                                   const std::string& bearer, const DeviceKey& key,
                                                                   std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<AnnouncementsResponse>(announcementFailures, [&] {
    return ControlPlaneCall::signedSend(client, announcementsPath, "GET",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<AnnouncementDetail, AnnouncementFailure> announcement(const ControlPlaneClient& client, std::string_view id,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds) {
  if (id.empty()) return Unexpected{AnnouncementFailure::unreachable()};
  return ControlPlaneCall::read<AnnouncementDetail>(announcementFailures, [&] {
    return ControlPlaneCall::signedSend(client, announcementURL(client, id, false), "GET",
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<void, AnnouncementFailure> markAnnouncementRead(const ControlPlaneClient& client, std::string_view id,
                                                         const std::string& bearer, const DeviceKey& key,
                                                         std::string_view nonce, std::int64_t unixSeconds) {
  if (id.empty()) return Unexpected{AnnouncementFailure::unreachable()};
  return ControlPlaneCall::read<void>(announcementFailures, [&] {
    return ControlPlaneCall::signedSend(client, announcementURL(client, id, true), "POST", EmptyObject{},
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

Expected<void, AnnouncementFailure> markAllAnnouncementsRead(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  return ControlPlaneCall::read<void>(announcementFailures, [&] {
    return ControlPlaneCall::signedSend(client, std::string(announcementsPath) + "/read", "POST", EmptyObject{},
                                        {bearer, key, std::string(nonce), unixSeconds});
  });
}

}  // namespace vesk
