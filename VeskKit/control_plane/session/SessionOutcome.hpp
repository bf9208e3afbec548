#pragma once

// What the session refresher hands out: a session whose access token may be
// used, no usable session for now (with the reason; whatever is stored is
// kept), or no session at all. A plain value, compared case by case with its
// payload; it never prints a token.

#include <optional>
#include <ostream>
#include <string>

#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"
#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"

namespace vesk {

class [[nodiscard]] SessionOutcome {
 public:
  enum class Kind { active, unavailable, signedOut };

  static SessionOutcome active(SessionSecrets session);
  static SessionOutcome unavailable(SignInFailure failure);
  // There is no session, or it can no longer be refreshed.
  static SessionOutcome signedOut() { return SessionOutcome(Kind::signedOut); }

  Kind kind() const { return kind_; }
  // The session of active; nothing otherwise.
  const std::optional<SessionSecrets>& session() const { return session_; }
  // The failure of unavailable; nothing otherwise.
  const std::optional<SignInFailure>& failure() const { return failure_; }

  // "active(SessionSecrets(jwt: <redacted>, ...))", "unavailable(offline)",
  // "signedOut".
  std::string description() const;

  friend bool operator==(const SessionOutcome&, const SessionOutcome&) = default;

 private:
  explicit SessionOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<SessionSecrets> session_;
  std::optional<SignInFailure> failure_;
};

std::ostream& operator<<(std::ostream& out, const SessionOutcome& outcome);

}  // namespace vesk
