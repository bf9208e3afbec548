#pragma once

// One announcement as its detail call gives it, with its media and buttons.
//
// JSON form: "id", "kind", "title", "body" (text), "created_at" (RFC 3339
// text), "media" and "buttons" (lists, possibly empty, in the server's
// order) are required; "title_en" and "body_en" (text) are optional, read as
// absent when missing or null and left out when absent. "kind" is read
// leniently as in the feed.

#include <optional>
#include <string>
#include <vector>

#include "VeskKit/support/announcements/Announcement.hpp"
#include "VeskKit/support/announcements/AnnouncementButton.hpp"
#include "VeskKit/support/announcements/AnnouncementLocalizedText.hpp"
#include "VeskKit/support/announcements/AnnouncementMedia.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct AnnouncementDetail final : AnnouncementLocalizedText {
  std::string id;
  Announcement::Kind kind;
  std::string title;
  std::string body;
  std::optional<std::string> titleEN;
  std::optional<std::string> bodyEN;
  Date createdAt;
  std::vector<AnnouncementMedia> media;
  std::vector<AnnouncementButton> buttons;

  AnnouncementDetail(std::string id, Announcement::Kind kind, std::string title, std::string body,
                     std::optional<std::string> titleEN, std::optional<std::string> bodyEN, Date createdAt,
                     std::vector<AnnouncementMedia> media, std::vector<AnnouncementButton> buttons);

  std::string localizedTitle(bool preferEnglish) const override;
  std::string localizedBody(bool preferEnglish) const override;

  // The first button in list order whose style is primary (its position
  // plays no part); none when no button is.
  std::optional<AnnouncementButton> primaryButton() const;

  // Member by member, texts as Unicode text, the date by instant.
  friend bool operator==(const AnnouncementDetail& a, const AnnouncementDetail& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AnnouncementDetail> {
  static AnnouncementDetail decode(const Decoder& d);
  static Value encode(const AnnouncementDetail& detail, const Encoder& e);
};

}  // namespace vesk::platform::json
