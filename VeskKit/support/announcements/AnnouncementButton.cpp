#include "VeskKit/support/announcements/AnnouncementButton.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const AnnouncementButton& a, const AnnouncementButton& b) {
  using platform::text::sameText;
  return a.position == b.position && sameText(a.label, b.label) && a.style == b.style && a.action == b.action &&
         sameText(a.url, b.url) && sameText(a.screenKey, b.screenKey);
}

}  // namespace vesk

namespace vesk::platform::json {

AnnouncementButton Coding<AnnouncementButton>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return AnnouncementButton{c.decode<std::int64_t>("position"),
                            c.decode<std::string>("label"),
                            c.decode<AnnouncementButton::Style>("style"),
                            c.decode<AnnouncementButton::Action>("action"),
                            c.decodeIfPresent<std::string>("url"),
                            c.decodeIfPresent<std::string>("screen_key")};
}

Value Coding<AnnouncementButton>::encode(const AnnouncementButton& button, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("position", button.position);
  c.encode("label", button.label);
  c.encode("style", button.style);
  c.encode("action", button.action);
  c.encodeIfPresent("url", button.url);
  c.encodeIfPresent("screen_key", button.screenKey);
  return c.take();
}

}  // namespace vesk::platform::json
