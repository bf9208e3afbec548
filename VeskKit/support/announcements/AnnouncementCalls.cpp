#include "VeskKit/support/announcements/AnnouncementCalls.hpp"

#include <optional>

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

// "/v1/me/announcements/<id>", then "read" as one more segment when asked;
// nothing for an empty id.
std::optional<platform::URL> announcementURL(const ControlPlaneClient& client, std::string_view id, bool read) {
  if (id.empty()) return std::nullopt;
  platform::URL url = client.endpointURL(announcementsPath).appendingPathComponent(id, supportIDSegmentCharacters);
  if (read) url = url.appendingPathComponent("read");
  return url;
}

// The answer of `send`, or the failure of what it threw. `send` gives none
// when there was nothing to send.
template <class Send>
Expected<platform::HTTPResponse, AnnouncementFailure> sent(Send&& send) {
  Expected<std::optional<platform::HTTPResponse>, std::exception_ptr> response = ControlPlaneCall::attempt(send);
  if (!response) return Unexpected{AnnouncementFailure::classify(response.error())};
  if (!*response) return Unexpected{AnnouncementFailure::unreachable()};
  return std::move(**response);
}

template <class Result>
Expected<Result, AnnouncementFailure> read(const Expected<platform::HTTPResponse, AnnouncementFailure>& response) {
  if (!response) return Unexpected{response.error()};
  if (!ControlPlaneCall::isSuccess(*response)) return Unexpected{AnnouncementFailure::server(response->statusCode)};
  Expected<Result, std::exception_ptr> answer =
      ControlPlaneCall::attempt([&] { return ControlPlaneCall::decode<Result>(*response); });
  if (!answer) return Unexpected{AnnouncementFailure::server(response->statusCode)};
  return std::move(*answer);
}

Expected<void, AnnouncementFailure> marked(const Expected<platform::HTTPResponse, AnnouncementFailure>& response) {
  if (!response) return Unexpected{response.error()};
  if (!ControlPlaneCall::isSuccess(*response)) return Unexpected{AnnouncementFailure::server(response->statusCode)};
  return {};
}

}  // namespace

Expected<AnnouncementsResponse, AnnouncementFailure> announcements(const ControlPlaneClient& client,
                                                                   const std::string& bearer, const DeviceKey& key,
                                                                   std::string_view nonce, std::int64_t unixSeconds) {
  return read<AnnouncementsResponse>(sent([&]() -> std::optional<platform::HTTPResponse> {
    return ControlPlaneCall::signedSend(client, announcementsPath, "GET",
                                        {bearer, key, std::string(nonce), unixSeconds});
  }));
}

Expected<AnnouncementDetail, AnnouncementFailure> announcement(const ControlPlaneClient& client, std::string_view id,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds) {
  return read<AnnouncementDetail>(sent([&]() -> std::optional<platform::HTTPResponse> {
    const std::optional<platform::URL> url = announcementURL(client, id, false);
    if (!url) return std::nullopt;
    return ControlPlaneCall::signedSend(client, *url, "GET", {bearer, key, std::string(nonce), unixSeconds});
  }));
}

Expected<void, AnnouncementFailure> markAnnouncementRead(const ControlPlaneClient& client, std::string_view id,
                                                         const std::string& bearer, const DeviceKey& key,
                                                         std::string_view nonce, std::int64_t unixSeconds) {
  return marked(sent([&]() -> std::optional<platform::HTTPResponse> {
    const std::optional<platform::URL> url = announcementURL(client, id, true);
    if (!url) return std::nullopt;
    return ControlPlaneCall::signedSend(client, *url, "POST", EmptyObject{},
                                        {bearer, key, std::string(nonce), unixSeconds});
  }));
}

Expected<void, AnnouncementFailure> markAllAnnouncementsRead(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds) {
  return marked(sent([&]() -> std::optional<platform::HTTPResponse> {
    return ControlPlaneCall::signedSend(client, std::string(announcementsPath) + "/read", "POST", EmptyObject{},
                                        {bearer, key, std::string(nonce), unixSeconds});
  }));
}

}  // namespace vesk
