#include "tests/support/net/StandInAnnouncementRoutes.hpp"

#include <cstdint>

#include "tests/support/net/RequestTargetSegments.hpp"

namespace vesk::testing {

namespace {

using Exchange = StandInControlPlane::Exchange;

bool bodyIsObject(Exchange& x) {
  const std::optional<StandInControlPlane::JSON> body = x.jsonBody();
  if (body && body->is_object()) return true;
  x.answerError(400, "invalid_body");
  return false;
}

}  // namespace

void StandInAnnouncements::add(const std::string& id, JSON item, std::optional<JSON> detail, bool read) {
  std::lock_guard lock(mutex_);
  item["id"] = id;
  if (entries_.find(id) == entries_.end()) order_.push_back(id);
  entries_[id] = Entry{std::move(item), std::move(detail), read};
}

std::optional<bool> StandInAnnouncements::isRead(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  return found->second.read;
}

void addAnnouncementRoutes(StandInControlPlane& plane, StandInAnnouncements& announcements) {
  plane.route("GET", "/v1/me/announcements", [&announcements](Exchange& x) {
    if (!x.requireSignedSession()) return;
    std::lock_guard lock(announcements.mutex_);
    StandInControlPlane::JSON items = StandInControlPlane::JSON::array();
    std::int64_t unread = 0;
    for (const std::string& id : announcements.order_) {
      const StandInAnnouncements::Entry& entry = announcements.entries_.at(id);
      StandInControlPlane::JSON item = entry.item;
      item["read"] = entry.read;
      items.push_back(std::move(item));
      if (!entry.read) ++unread;
    }
    x.answerJSON(200, {{"items", items}, {"unread_count", unread}});
  });
  // Every path under the collection: the id is read from the target.
  const auto byID = [&announcements](Exchange& x) {
    if (!x.requireSignedSession()) return;
    const std::optional<std::vector<std::string>> parts = targetSegments(x.request.target);
    const bool post = x.request.method == "POST";
    const std::size_t expected = post ? 5 : 4;
    if (!parts || parts->size() != expected || (*parts)[3].empty() || (post && (*parts)[4] != "read")) {
      return x.answerError(404, "not_found");
    }
    std::lock_guard lock(announcements.mutex_);
    const auto found = announcements.entries_.find((*parts)[3]);
    if (found == announcements.entries_.end()) return x.answerError(404, "not_found");
    if (post) {
      if (!bodyIsObject(x)) return;
      found->second.read = true;
      x.response.status = 204;
      return;
    }
    if (!found->second.detail) return x.answerError(404, "not_found");
    x.answerJSON(200, *found->second.detail);
  };
  plane.route("GET", "/v1/me/announcements/.+", byID);
  plane.route("POST", "/v1/me/announcements/.+", byID);
  plane.route("POST", "/v1/me/announcements/read", [&announcements](Exchange& x) {
    if (!x.requireSignedSession()) return;
    if (!bodyIsObject(x)) return;
    std::lock_guard lock(announcements.mutex_);
    for (auto& [id, entry] : announcements.entries_) entry.read = true;
    x.response.status = 204;
  });
}

}  // namespace vesk::testing
