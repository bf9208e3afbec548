#include "VeskKit/support/announcements/AnnouncementMedia.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const AnnouncementMedia& a, const AnnouncementMedia& b) {
  using platform::text::sameText;
  return a.position == b.position && sameText(a.mime, b.mime) && sameText(a.alt, b.alt);
}

}  // namespace vesk

namespace vesk::platform::json {

AnnouncementMedia Coding<AnnouncementMedia>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return AnnouncementMedia{c.decode<std::int64_t>("position"), c.decode<std::string>("mime"),
                           c.decodeIfPresent<std::string>("alt")};
}

Value Coding<AnnouncementMedia>::encode(const AnnouncementMedia& media, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("position", media.position);
  c.encode("mime", media.mime);
  c.encodeIfPresent("alt", media.alt);
  return c.take();
}

}  // namespace vesk::platform::json
