#include "VeskKit/control_plane/session/SessionSecrets.hpp"

#include <cmath>
#include <cstdint>

#include <date/date.h>
#include <fmt/format.h>

namespace vesk {

namespace {

// As the platform describes a date: "2030-03-17 17:46:40 +0000", to the
// second. A date beyond years 1 to 9999 shows its seconds since 2001.
std::string dateDescription(Date date) {
  const double unixSeconds = date.timeIntervalSince1970();
  constexpr double first = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double end = 253402300800.0;    // 10000-01-01T00:00:00Z
  if (!(unixSeconds >= first && unixSeconds < end)) {
    return fmt::format("Date({})", date.timeIntervalSinceReferenceDate());
  }
  const date::sys_seconds tp{std::chrono::seconds(static_cast<std::int64_t>(std::floor(unixSeconds)))};
  const auto day = date::floor<date::days>(tp);
  const date::year_month_day ymd(day);
  const date::hh_mm_ss<std::chrono::seconds> time(tp - day);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

}  // namespace

std::string SessionSecrets::description() const {
  return fmt::format(
      "SessionSecrets(jwt: {0}, refreshToken: {0}, expiresAt: {1}, refreshExpiresAt: {2}, userID: {3}, deviceID: {4})",
      platform::redacted, dateDescription(expiresAt), dateDescription(refreshExpiresAt), userID, deviceID);
}

platform::Mirror SessionSecrets::customMirror() const {
  const std::string hidden(platform::redacted);
  return {platform::Mirror::DisplayStyle::structure,
          {{"jwt", hidden},
           {"refreshToken", hidden},
           {"expiresAt", dateDescription(expiresAt)},
           {"refreshExpiresAt", dateDescription(refreshExpiresAt)},
           {"userID", userID},
           {"deviceID", deviceID}}};
}

std::ostream& operator<<(std::ostream& out, const SessionSecrets& session) { return out << session.description(); }

}  // namespace vesk

namespace vesk::platform::json {

SessionSecrets Coding<SessionSecrets>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  SessionSecrets session;
  session.jwt = c.decode<std::string>("jwt");
  session.refreshToken = c.decode<std::string>("refresh_token");
  session.expiresAt = c.decode<Date>("expires_at");
  session.refreshExpiresAt = c.decode<Date>("refresh_expires_at");
  session.userID = c.decode<std::string>("user_id");
  session.deviceID = c.decode<std::string>("device_id");
  return session;
}

Value Coding<SessionSecrets>::encode(const SessionSecrets& session, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("jwt", session.jwt);
  c.encode("refresh_token", session.refreshToken);
  c.encode("expires_at", session.expiresAt);
  c.encode("refresh_expires_at", session.refreshExpiresAt);
  c.encode("user_id", session.userID);
  c.encode("device_id", session.deviceID);
  return c.take();
}

}  // namespace vesk::platform::json
