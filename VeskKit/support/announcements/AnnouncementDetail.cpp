#include "VeskKit/support/announcements/AnnouncementDetail.hpp"

#include <algorithm>

#include "platform/core/Text.hpp"

namespace vesk {

AnnouncementDetail::AnnouncementDetail(std::string id, Announcement::Kind kind, std::string title, std::string body,
                                       std::optional<std::string> titleEN, std::optional<std::string> bodyEN,
                                       Date createdAt, std::vector<AnnouncementMedia> media,
                                       std::vector<AnnouncementButton> buttons)
    : id(std::move(id)), kind(kind), title(std::move(title)), body(std::move(body)), titleEN(std::move(titleEN)),
      bodyEN(std::move(bodyEN)), createdAt(createdAt), media(std::move(media)), buttons(std::move(buttons)) {}

std::string AnnouncementDetail::localizedTitle(bool preferEnglish) const {
  return chosenText(preferEnglish, title, titleEN);
}

std::string AnnouncementDetail::localizedBody(bool preferEnglish) const {
  return chosenText(preferEnglish, body, bodyEN);
}

std::optional<AnnouncementButton> AnnouncementDetail::primaryButton() const {
  const auto found = std::find_if(buttons.begin(), buttons.end(), [](const AnnouncementButton& button) {
    return button.style == AnnouncementButton::Style::primary;
  });
  if (found == buttons.end()) return std::nullopt;
  return *found;
}

bool operator==(const AnnouncementDetail& a, const AnnouncementDetail& b) {
  using platform::text::sameText;
  return sameText(a.id, b.id) && a.kind == b.kind && sameText(a.title, b.title) && sameText(a.body, b.body) &&
         sameText(a.titleEN, b.titleEN) && sameText(a.bodyEN, b.bodyEN) && a.createdAt == b.createdAt &&
         a.media == b.media && a.buttons == b.buttons;
}

}  // namespace vesk

namespace vesk::platform::json {

AnnouncementDetail Coding<AnnouncementDetail>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return AnnouncementDetail(c.decode<std::string>("id"), c.decode<Announcement::Kind>("kind"),
                            c.decode<std::string>("title"), c.decode<std::string>("body"),
                            c.decodeIfPresent<std::string>("title_en"), c.decodeIfPresent<std::string>("body_en"),
                            c.decode<Date>("created_at"), c.decode<std::vector<AnnouncementMedia>>("media"),
                            c.decode<std::vector<AnnouncementButton>>("buttons"));
}

Value Coding<AnnouncementDetail>::encode(const AnnouncementDetail& detail, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", detail.id);
  c.encode("kind", detail.kind);
  c.encode("title", detail.title);
  c.encode("body", detail.body);
  c.encodeIfPresent("title_en", detail.titleEN);
  c.encodeIfPresent("body_en", detail.bodyEN);
  c.encode("created_at", detail.createdAt);
  c.encode("media", detail.media);
  c.encode("buttons", detail.buttons);
  return c.take();
}

}  // namespace vesk::platform::json
