#pragma once

// One media entry of an announcement's detail: where it stands and what it
// is, never its content (the kit fetches no media).
//
// JSON form: "position" (64-bit integer) and "mime" (text) are required;
// "alt" (text) is optional, read as absent when missing or null and left out
// when absent.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct AnnouncementMedia {
  std::int64_t position;
  std::string mime;
  std::optional<std::string> alt;

  // Member by member, texts as Unicode text.
  friend bool operator==(const AnnouncementMedia& a, const AnnouncementMedia& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AnnouncementMedia> {
  static AnnouncementMedia decode(const Decoder& d);
  static Value encode(const AnnouncementMedia& media, const Encoder& e);
};

}  // namespace vesk::platform::json
