#pragma once

// The stand-in control plane's announcement routes, over a feed the test
// sets. Every route is signed with a session.
// - GET "/v1/me/announcements": {"items": [...], "unread_count": n}, the
//   items in the order added, each with its "read" flag as it stands;
// - GET "/v1/me/announcements/<id>": the detail set for the id, or 404
//   "not_found";
// - POST "/v1/me/announcements/<id>/read": the item marked read, 204; 404
//   "not_found" for an unknown id;
// - POST "/v1/me/announcements/read": every item marked read, 204.
// The two POST routes want a JSON object as their body (else 400
// "invalid_body"). The id is read from the request target as it arrived, one
// percent-encoded segment, so an id that was not escaped as one segment
// names no announcement (404 "not_found").
//
// Scripted answers of the stand-in go first, as for every route.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInAnnouncements {
 public:
  using JSON = StandInControlPlane::JSON;

  // A feed item: `item` is sent as it stands, with its "id" and "read" set
  // from the arguments. `detail`, when given, is the detail call's answer.
  void add(const std::string& id, JSON item, std::optional<JSON> detail = std::nullopt, bool read = false);
  // Whether the item is marked read; none for an unknown id.
  std::optional<bool> isRead(const std::string& id) const;

 private:
  friend void addAnnouncementRoutes(StandInControlPlane& plane, StandInAnnouncements& announcements);

  struct Entry {
    JSON item;
    std::optional<JSON> detail;
    bool read = false;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

void addAnnouncementRoutes(StandInControlPlane& plane, StandInAnnouncements& announcements);

}  // namespace vesk::testing
