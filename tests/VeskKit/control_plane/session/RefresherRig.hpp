#pragma once

// The signed-in rig with a scripted transport at the HTTP seam in place of
// the stand-in, so a test decides every answer the refresher gets: its
// server clock over a device clock standing at rigUnix (or a given offset
// from it), the session and nonce stores in memory and a software device key.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {

inline void PrintTo(const SessionOutcome& outcome, std::ostream* out) { *out << outcome.description(); }

namespace testing {

// 2027-01-01T00:00:00Z: where the device clock starts.
inline constexpr std::int64_t rigUnix = rigServerUnix;
inline const std::string refreshPath(AuthClient::Path::refresh);

// The instant `seconds` after rigUnix.
inline Date at(double seconds) { return Date::fromUnixSeconds(static_cast<double>(rigUnix) + seconds); }

// A session whose access and refresh tokens expire `accessIn` and
// `refreshIn` seconds after rigUnix.
inline SessionSecrets sessionExpiring(double accessIn, double refreshIn, std::string refreshToken = "refresh-0") {
  return {"access-0", std::move(refreshToken), at(accessIn), at(refreshIn), "user-1", "device-1"};
}

// The refresh answer's body.
inline std::string refreshAnswer(const std::string& jwt = "access-1", const std::string& refreshToken = "refresh-1",
                                 const std::string& expiresAt = "2027-02-01T00:00:00Z",
                                 const std::string& nonce = "nonce-1", std::int64_t nonceLifetime = 60) {
  return nlohmann::ordered_json{{"jwt", jwt},
                                {"refresh_token", refreshToken},
                                {"expires_at", expiresAt},
                                {"dpop_nonce", nonce},
                                {"dpop_nonce_expires_in", nonceLifetime}}
      .dump();
}

// 2027-02-01T00:00:00Z, the refresh expiry refreshAnswer() gives by default.
inline Date answeredRefreshExpiry() { return Date::fromUnixSeconds(1801440000); }

// The session a default refresh answer of `old` gives when the server clock
// reads rigUnix + `serverOffset` after the answer.
inline SessionSecrets refreshedSession(const SessionSecrets& old, double serverOffset = 0) {
  return {"access-1", "refresh-1", at(serverOffset + SessionRefresher::refreshedAccessLifetime),
          answeredRefreshExpiry(), old.userID, old.deviceID};
}

// An answer for a ScriptedTransport step.
inline platform::HTTPResponse response(int status, std::string body,
                                       std::vector<std::pair<std::string, std::string>> headers = {}) {
  platform::HTTPResponse answer;
  answer.statusCode = status;
  answer.body = platform::bytes(body);
  for (auto& [name, value] : headers) answer.headers.set(name, value);
  return answer;
}

inline std::string errorBody(const std::string& word) { return nlohmann::json{{"error", word}}.dump(); }

struct RefresherRig : SignedInRig {
  explicit RefresherRig(double deviceOffset = 0) : SignedInRig(rigUnix, std::make_shared<ScriptedTransport>()) {
    setDeviceOffset(deviceOffset);
  }

  SessionOutcome current(std::optional<Date> now = std::nullopt) { return runner.run(refresher->currentSession(now)); }
  SessionOutcome forced() { return runner.run(refresher->forceRefresh()); }
  std::size_t refreshes() const { return scripted->count(refreshPath); }

  // The rig's transport, as the script it is.
  std::shared_ptr<ScriptedTransport> scripted = std::static_pointer_cast<ScriptedTransport>(transport);
};

}  // namespace testing
}  // namespace vesk
