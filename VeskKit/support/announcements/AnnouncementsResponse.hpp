#pragma once

// The account's announcement feed: its items in the server's order and how
// many are unread.
//
// JSON form: "items" (a list, possibly empty) and "unread_count" (64-bit
// integer), both required. One item that does not read fails the whole
// feed.

#include <cstdint>
#include <vector>

#include "VeskKit/support/announcements/Announcement.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct AnnouncementsResponse {
  std::vector<Announcement> items;
  std::int64_t unreadCount;

  friend bool operator==(const AnnouncementsResponse& a, const AnnouncementsResponse& b) {
    return a.items == b.items && a.unreadCount == b.unreadCount;
  }
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AnnouncementsResponse> {
  static AnnouncementsResponse decode(const Decoder& d);
  static Value encode(const AnnouncementsResponse& response, const Encoder& e);
};

}  // namespace vesk::platform::json
