#include "VeskKit/support/announcements/AnnouncementsResponse.hpp"

namespace vesk::platform::json {

AnnouncementsResponse Coding<AnnouncementsResponse>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return AnnouncementsResponse{c.decode<std::vector<Announcement>>("items"),
                               c.decode<std::int64_t>("unread_count")};
}

Value Coding<AnnouncementsResponse>::encode(const AnnouncementsResponse& response, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("items", response.items);
  c.encode("unread_count", response.unreadCount);
  return c.take();
}

}  // namespace vesk::platform::json
