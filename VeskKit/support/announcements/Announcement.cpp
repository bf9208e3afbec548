#include "VeskKit/support/announcements/Announcement.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

Announcement::Announcement(std::string id, Kind kind, std::string title, std::string body,
                           std::optional<std::string> titleEN, std::optional<std::string> bodyEN, bool image,
                           std::optional<std::string> linkURL, std::optional<std::string> linkLabel,
                           std::optional<Action> action, std::optional<ExpiryState> expiryState, Date createdAt,
                           bool read)
    : id(std::move(id)), kind(kind), title(std::move(title)), body(std::move(body)), titleEN(std::move(titleEN)),
      bodyEN(std::move(bodyEN)), image(image), linkURL(std::move(linkURL)), linkLabel(std::move(linkLabel)),
      action(action), expiryState(expiryState), createdAt(createdAt), read(read) {}

std::string Announcement::localizedTitle(bool preferEnglish) const {
  return chosenText(preferEnglish, title, titleEN);
}

std::string Announcement::localizedBody(bool preferEnglish) const { return chosenText(preferEnglish, body, bodyEN); }

bool operator==(const Announcement& a, const Announcement& b) {
  using platform::text::sameText;
  return sameText(a.id, b.id) && a.kind == b.kind && sameText(a.title, b.title) && sameText(a.body, b.body) &&
         sameText(a.titleEN, b.titleEN) && sameText(a.bodyEN, b.bodyEN) && a.image == b.image &&
         sameText(a.linkURL, b.linkURL) && sameText(a.linkLabel, b.linkLabel) && a.action == b.action &&
         a.expiryState == b.expiryState && a.createdAt == b.createdAt && a.read == b.read;
}

}  // namespace vesk

namespace vesk::platform::json {

Announcement Coding<Announcement>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return Announcement(c.decode<std::string>("id"), c.decode<Announcement::Kind>("kind"),
                      c.decode<std::string>("title"), c.decode<std::string>("body"),
                      c.decodeIfPresent<std::string>("title_en"), c.decodeIfPresent<std::string>("body_en"),
                      c.decode<bool>("image"), c.decodeIfPresent<std::string>("link_url"),
                      c.decodeIfPresent<std::string>("link_label"), c.decodeIfPresent<Announcement::Action>("action"),
                      c.decodeIfPresent<Announcement::ExpiryState>("expiry_state"), c.decode<Date>("created_at"),
                      c.decode<bool>("read"));
}

Value Coding<Announcement>::encode(const Announcement& item, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", item.id);
  c.encode("kind", item.kind);
  c.encode("title", item.title);
  c.encode("body", item.body);
  c.encodeIfPresent("title_en", item.titleEN);
  c.encodeIfPresent("body_en", item.bodyEN);
  c.encode("image", item.image);
  c.encodeIfPresent("link_url", item.linkURL);
  c.encodeIfPresent("link_label", item.linkLabel);
  c.encodeIfPresent("action", item.action);
  c.encodeIfPresent("expiry_state", item.expiryState);
  c.encode("created_at", item.createdAt);
  c.encode("read", item.read);
  return c.take();
}

}  // namespace vesk::platform::json
