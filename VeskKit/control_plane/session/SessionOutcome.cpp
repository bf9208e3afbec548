#include "VeskKit/control_plane/session/SessionOutcome.hpp"

namespace vesk {

SessionOutcome SessionOutcome::active(SessionSecrets session) {
  SessionOutcome outcome(Kind::active);
  outcome.session_ = std::move(session);
  return outcome;
}

SessionOutcome SessionOutcome::unavailable(SignInFailure failure) {
  SessionOutcome outcome(Kind::unavailable);
  outcome.failure_ = std::move(failure);
  return outcome;
}

std::string SessionOutcome::description() const {
  switch (kind_) {
    case Kind::active:
      return "active(" + session_->description() + ")";
    case Kind::unavailable:
      return "unavailable(" + failure_->description() + ")";
    case Kind::signedOut:
      break;
  }
  return "signedOut";
}

std::ostream& operator<<(std::ostream& out, const SessionOutcome& outcome) { return out << outcome.description(); }

}  // namespace vesk
