#pragma once

// The announcement calls of the control-plane client: read the feed, read
// one announcement, mark one read, mark all read.
//
// Each call hands the client's signed pipeline its method, URL, body, the
// content type "application/json" (sent only with a body, so the two reads
// carry none) and the caller's bearer token, device key, nonce and signing
// time unchanged; every failure is a result, and a call throws only what
// passes through (platform::passesThrough): a CancellationError when its
// task is cancelled, and programming errors. A thrown
// ControlPlaneError::unexpectedStatus gives server with its status, any
// other failure thrown unreachable; a status outside 200 to 299 gives server
// with it (the body unread); a 2xx to a mark call is success (the body
// unread); a 2xx to a read that does not decode gives server with that
// status. A 401 is server(401): whoever wants a refresh looks at the status.
// Nothing is refreshed or retried here beyond the pipeline's own resends.
// Every call blocks on the network (run it through `background`), keeps no
// state and may run concurrently with any other.
//
// The id is joined into the path as exactly one segment, escaped once:
// letters, digits and "!$&'()*+,-.:=@_~" stay, "/", ";" and every other
// byte become "%XX", and an id of "." or ".." is "%2E" or "%2E%2E", so no
// id can reach another endpoint or drop its "/read". An empty id names no
// announcement: the call gives unreachable and nothing is sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/support/announcements/AnnouncementDetail.hpp"
#include "VeskKit/support/announcements/AnnouncementFailure.hpp"
#include "VeskKit/support/announcements/AnnouncementsResponse.hpp"
#include "platform/core/Expected.hpp"

namespace vesk {

// GET "/v1/me/announcements".
Expected<AnnouncementsResponse, AnnouncementFailure> announcements(const ControlPlaneClient& client,
                                                                   const std::string& bearer, const DeviceKey& key,
                                                                   std::string_view nonce, std::int64_t unixSeconds);

// GET "/v1/me/announcements/<id>".
Expected<AnnouncementDetail, AnnouncementFailure> announcement(const ControlPlaneClient& client, std::string_view id,
                                                               const std::string& bearer, const DeviceKey& key,
                                                               std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/me/announcements/<id>/read" with the body "{}".
Expected<void, AnnouncementFailure> markAnnouncementRead(const ControlPlaneClient& client, std::string_view id,
                                                         const std::string& bearer, const DeviceKey& key,
                                                         std::string_view nonce, std::int64_t unixSeconds);

// POST "/v1/me/announcements/read" with the body "{}".
Expected<void, AnnouncementFailure> markAllAnnouncementsRead(const ControlPlaneClient& client,
                                                             const std::string& bearer, const DeviceKey& key,
                                                             std::string_view nonce, std::int64_t unixSeconds);

}  // namespace vesk
