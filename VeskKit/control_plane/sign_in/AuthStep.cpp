/*
 * Builds the steps that carry a payload. Each factory starts from the private kind-only
 * constructor and fills just the fields its kind uses; the rest stay empty, which the defaulted
 * equality relies on.
 */
#include "VeskKit/control_plane/sign_in/AuthStep.hpp"

namespace vesk {

AuthStep AuthStep::code(std::string email) {
  AuthStep step(Kind::code);
  step.email_ = std::move(email);
  return step;
}

AuthStep AuthStep::codeRejected(std::string email) {
  AuthStep step(Kind::codeRejected);
  step.email_ = std::move(email);
  return step;
}

AuthStep AuthStep::deviceLink(DeviceLinkPhase phase) {
  AuthStep step(Kind::deviceLink);
  step.phase_ = phase;
  return step;
}

AuthStep AuthStep::failed(AuthFailure failure, std::optional<std::string> email) {
  AuthStep step(Kind::failed);
  step.failure_ = failure;
  step.email_ = std::move(email);
  return step;
}

}  // namespace vesk
