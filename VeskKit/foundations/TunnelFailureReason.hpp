#pragma once

// Why the tunnel failed: an open set of words, of which eight are known to
// the apps. Any text is a valid reason; the reason compares as Unicode text.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/JSON.hpp"

namespace vesk {

struct TunnelFailureReason {
  std::string rawValue;

  explicit TunnelFailureReason(std::string rawValue) : rawValue(std::move(rawValue)) {}

  static const TunnelFailureReason generic;
  static const TunnelFailureReason subscriptionRequired;
  static const TunnelFailureReason noServerAvailable;
  static const TunnelFailureReason sessionExpired;
  static const TunnelFailureReason blocked;
  static const TunnelFailureReason permissionDenied;
  static const TunnelFailureReason tunFailed;
  static const TunnelFailureReason clockSkew;

  // The eight reasons above, `generic` first and `clockSkew` last.
  static const std::array<TunnelFailureReason, 8> known;

  // True when the text is one of the known words (case-sensitive).
  bool isKnown() const;

  // True when the text holds at least one character that shows on screen. A
  // reason that would show nothing is replaced by `generic` wherever a state
  // is made.
  bool rendersAsVisibleText() const;

  friend bool operator==(const TunnelFailureReason& a, const TunnelFailureReason& b);
};

// The constants are defined here, in order, so that `known` is always built
// after them whichever file reads it first.
inline const TunnelFailureReason TunnelFailureReason::generic{"generic"};
inline const TunnelFailureReason TunnelFailureReason::subscriptionRequired{"subscription_required"};
inline const TunnelFailureReason TunnelFailureReason::noServerAvailable{"no_server_available"};
inline const TunnelFailureReason TunnelFailureReason::sessionExpired{"session_expired"};
inline const TunnelFailureReason TunnelFailureReason::blocked{"blocked"};
inline const TunnelFailureReason TunnelFailureReason::permissionDenied{"permission_denied"};
inline const TunnelFailureReason TunnelFailureReason::tunFailed{"tun_failed"};
inline const TunnelFailureReason TunnelFailureReason::clockSkew{"clock_skew"};
inline const std::array<TunnelFailureReason, 8> TunnelFailureReason::known{
    generic, subscriptionRequired, noServerAvailable, sessionExpired, blocked, permissionDenied, tunFailed, clockSkew,
};

// True when `text` contains a Unicode scalar that is neither white space,
// default-ignorable, a non-spacing or enclosing mark, a separator, a control,
// a format character, a surrogate nor unassigned. Bytes that are not valid
// UTF-8 count as U+FFFD, which is visible.
bool rendersAsVisibleText(std::string_view text);

}  // namespace vesk

template <>
struct std::hash<vesk::TunnelFailureReason> {
  std::size_t operator()(const vesk::TunnelFailureReason& reason) const;
};

namespace vesk::platform::json {

// A single string; any string reads.
template <>
struct Coding<TunnelFailureReason> {
  static TunnelFailureReason decode(const Decoder& d);
  static Value encode(const TunnelFailureReason& reason, const Encoder& e);
};

}  // namespace vesk::platform::json
