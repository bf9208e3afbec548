/*
 * Builds the control-plane errors through one factory per case. A factory sets the payload its
 * case carries and then calls describe(), which renders kind and payload into description_.
 * Because the text is composed while the error is being made, what() only hands out a pointer into
 * that string and the pointer lasts as long as the error object does.
 */
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

ControlPlaneError ControlPlaneError::unexpectedStatus(int status) {
  ControlPlaneError e(Kind::unexpectedStatus);
  e.status_ = status;
  e.describe();
  return e;
}

ControlPlaneError ControlPlaneError::nodeUnavailable(int status, std::string code) {
  ControlPlaneError e(Kind::nodeUnavailable);
  e.status_ = status;
  e.code_ = std::move(code);
  e.describe();
  return e;
}

ControlPlaneError ControlPlaneError::clockSkew(std::optional<std::int64_t> offsetSeconds) {
  ControlPlaneError e(Kind::clockSkew);
  e.offsetSeconds_ = offsetSeconds;
  e.describe();
  return e;
}

ControlPlaneError ControlPlaneError::wgKeyNotRegistered() {
  ControlPlaneError e(Kind::wgKeyNotRegistered);
  e.describe();
  return e;
}

ControlPlaneError ControlPlaneError::realityKeyNotRegistered() {
  ControlPlaneError e(Kind::realityKeyNotRegistered);
  e.describe();
  return e;
}

// Has to run after the payload is set: the status and code cases dereference their optionals
// without a test.
void ControlPlaneError::describe() {
  switch (kind_) {
    case Kind::unexpectedStatus:
      description_ = "unexpectedStatus(" + std::to_string(*status_) + ")";
      break;
    case Kind::nodeUnavailable:
      description_ = "nodeUnavailable(status: " + std::to_string(*status_) +
                     ", code: " + platform::text::quotedDebug(*code_) + ")";
      break;
    case Kind::clockSkew:
      // Unlike the status and code above, the offset may be absent in a complete error, so it is
      // tested before it is read.
      description_ = "clockSkew(offsetSeconds: " +
                     (offsetSeconds_ ? std::to_string(*offsetSeconds_) : std::string("nil")) + ")";
      break;
    case Kind::wgKeyNotRegistered:
      description_ = "wgKeyNotRegistered";
      break;
    case Kind::realityKeyNotRegistered:
      description_ = "realityKeyNotRegistered";
      break;
  }
}

}  // namespace vesk
