#include "VeskKit/tunnel_config/plan/TunnelPlanError.hpp"

#include <ostream>
#include <utility>

#include "platform/core/Text.hpp"

namespace vesk {

TunnelPlanError TunnelPlanError::protocolNotPlannable(std::string protocol) {
  TunnelPlanError e(Kind::protocolNotPlannable);
  e.protocol_ = std::move(protocol);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::malformedKey(std::string field) {
  TunnelPlanError e(Kind::malformedKey);
  e.field_ = std::move(field);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::obfuscationParametersRejected(AWGValidationError error) {
  TunnelPlanError e(Kind::obfuscationParametersRejected);
  e.obfuscationError_ = std::move(error);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::realityParametersRejected(RealityValidationError error) {
  TunnelPlanError e(Kind::realityParametersRejected);
  e.realityError_ = std::move(error);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::notAnIPv4Literal(std::string field) {
  TunnelPlanError e(Kind::notAnIPv4Literal);
  e.field_ = std::move(field);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::malformedEndpoint() {
  TunnelPlanError e(Kind::malformedEndpoint);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::malformedObfuscationPort() {
  TunnelPlanError e(Kind::malformedObfuscationPort);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::protocolBlockMismatch() {
  TunnelPlanError e(Kind::protocolBlockMismatch);
  e.describe();
  return e;
}

TunnelPlanError TunnelPlanError::lanBypassUnresolvedOnApple() {
  TunnelPlanError e(Kind::lanBypassUnresolvedOnApple);
  e.describe();
  return e;
}

void TunnelPlanError::describe() {
  using platform::text::quotedDebug;
  switch (kind_) {
    case Kind::protocolNotPlannable:
      description_ = "protocolNotPlannable(" + quotedDebug(*protocol_) + ")";
      break;
    case Kind::malformedKey:
      description_ = "malformedKey(field: " + quotedDebug(*field_) + ")";
      break;
    case Kind::obfuscationParametersRejected:
      description_ = "obfuscationParametersRejected(" + obfuscationError_->description() + ")";
      break;
    case Kind::realityParametersRejected:
      description_ = "realityParametersRejected(" + realityError_->description() + ")";
      break;
    case Kind::notAnIPv4Literal:
      description_ = "notAnIPv4Literal(field: " + quotedDebug(*field_) + ")";
      break;
    case Kind::malformedEndpoint:
      description_ = "malformedEndpoint";
      break;
    case Kind::malformedObfuscationPort:
      description_ = "malformedObfuscationPort";
      break;
    case Kind::protocolBlockMismatch:
      description_ = "protocolBlockMismatch";
      break;
    case Kind::lanBypassUnresolvedOnApple:
      description_ = "lanBypassUnresolvedOnApple";
      break;
  }
}

std::ostream& operator<<(std::ostream& os, const TunnelPlanError& error) {
  return os << error.description();
}

}  // namespace vesk
