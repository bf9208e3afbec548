#pragma once

// One item of the account's announcement feed.
//
// JSON form: "id", "kind", "title", "body" (text), "image" (Boolean),
// "created_at" (RFC 3339 text) and "read" (Boolean) are required;
// "title_en", "body_en", "link_url", "link_label" (text), "action" and
// "expiry_state" (words) are optional, read as absent when missing or null
// and left out when absent. Written in the order of the members.
//
// "kind" is read leniently: it must be a string, and every word other than
// "account_expiry", "welcome", "payment_grace" and "payment_hold" (compared
// exactly) reads as `news`, so a kind the control plane adds later shows as
// news. "action" and "expiry_state" are strict: a word that names no case
// fails the item, and with it the whole feed.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/support/announcements/AnnouncementLocalizedText.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct Announcement final : AnnouncementLocalizedText {
  enum class Kind { news, accountExpiry, welcome, paymentGrace, paymentHold };
  // What the item's link does.
  enum class Action { url, renew };
  // Where an account-expiry notice stands.
  enum class ExpiryState { soon, expired };

  std::string id;
  Kind kind;
  std::string title;
  std::string body;
  std::optional<std::string> titleEN;
  std::optional<std::string> bodyEN;
  bool image;
  std::optional<std::string> linkURL;
  std::optional<std::string> linkLabel;
  std::optional<Action> action;
  std::optional<ExpiryState> expiryState;
  Date createdAt;
  bool read;

  Announcement(std::string id, Kind kind, std::string title, std::string body, std::optional<std::string> titleEN,
               std::optional<std::string> bodyEN, bool image, std::optional<std::string> linkURL,
               std::optional<std::string> linkLabel, std::optional<Action> action,
               std::optional<ExpiryState> expiryState, Date createdAt, bool read);

  std::string localizedTitle(bool preferEnglish) const override;
  std::string localizedBody(bool preferEnglish) const override;

  // Member by member, texts as Unicode text, the date by instant.
  friend bool operator==(const Announcement& a, const Announcement& b);
};

template <>
struct EnumerationWords<Announcement::Kind> {
  static constexpr std::string_view typeName = "Announcement.Kind";
  static constexpr std::array<std::pair<Announcement::Kind, std::string_view>, 5> table = {{
      {Announcement::Kind::news, "news"},
      {Announcement::Kind::accountExpiry, "account_expiry"},
      {Announcement::Kind::welcome, "welcome"},
      {Announcement::Kind::paymentGrace, "payment_grace"},
      {Announcement::Kind::paymentHold, "payment_hold"},
  }};
};

template <>
struct EnumerationWords<Announcement::Action> {
  static constexpr std::string_view typeName = "Announcement.Action";
  static constexpr std::array<std::pair<Announcement::Action, std::string_view>, 2> table = {{
      {Announcement::Action::url, "url"},
      {Announcement::Action::renew, "renew"},
  }};
};

template <>
struct EnumerationWords<Announcement::ExpiryState> {
  static constexpr std::string_view typeName = "Announcement.ExpiryState";
  static constexpr std::array<std::pair<Announcement::ExpiryState, std::string_view>, 2> table = {{
      {Announcement::ExpiryState::soon, "soon"},
      {Announcement::ExpiryState::expired, "expired"},
  }};
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<Announcement::Kind> : LenientWordCoding<Announcement::Kind, Announcement::Kind::news> {};
template <>
struct Coding<Announcement::Action> : StrictWordCoding<Announcement::Action> {};
template <>
struct Coding<Announcement::ExpiryState> : StrictWordCoding<Announcement::ExpiryState> {};

template <>
struct Coding<Announcement> {
  static Announcement decode(const Decoder& d);
  static Value encode(const Announcement& item, const Encoder& e);
};

}  // namespace vesk::platform::json
