#pragma once

// One button of an announcement's detail, identified by its position.
//
// JSON form: "position" (64-bit integer), "label" (text), "style" and
// "action" (words) are required; "url" and "screen_key" (text) are optional,
// read as absent when missing or null and left out when absent. A "style"
// or "action" word that names no case fails the button, and with it the
// whole detail.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct AnnouncementButton {
  enum class Style { primary, secondary };
  // What pressing the button does: open `url`, open the app's screen
  // `screenKey`, or start a renewal.
  enum class Action { url, screen, renew };

  std::int64_t position;
  std::string label;
  Style style;
  Action action;
  std::optional<std::string> url;
  std::optional<std::string> screenKey;

  // The button's identity.
  std::int64_t id() const { return position; }

  // Member by member, texts as Unicode text.
  friend bool operator==(const AnnouncementButton& a, const AnnouncementButton& b);
};

template <>
struct EnumerationWords<AnnouncementButton::Style> {
  static constexpr std::string_view typeName = "AnnouncementButton.Style";
  static constexpr std::array<std::pair<AnnouncementButton::Style, std::string_view>, 2> table = {{
      {AnnouncementButton::Style::primary, "primary"},
      {AnnouncementButton::Style::secondary, "secondary"},
  }};
};

template <>
struct EnumerationWords<AnnouncementButton::Action> {
  static constexpr std::string_view typeName = "AnnouncementButton.Action";
  static constexpr std::array<std::pair<AnnouncementButton::Action, std::string_view>, 3> table = {{
      {AnnouncementButton::Action::url, "url"},
      {AnnouncementButton::Action::screen, "screen"},
      {AnnouncementButton::Action::renew, "renew"},
  }};
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AnnouncementButton::Style> : StrictWordCoding<AnnouncementButton::Style> {};
template <>
struct Coding<AnnouncementButton::Action> : StrictWordCoding<AnnouncementButton::Action> {};

template <>
struct Coding<AnnouncementButton> {
  static AnnouncementButton decode(const Decoder& d);
  static Value encode(const AnnouncementButton& button, const Encoder& e);
};

}  // namespace vesk::platform::json
