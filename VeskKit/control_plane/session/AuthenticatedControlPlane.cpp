#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

namespace vesk {

bool AuthenticatedControlPlane::isUnauthorized(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ControlPlaneError& refusal) {
    return refusal.kind() == ControlPlaneError::Kind::unexpectedStatus && refusal.status() == 401;
  } catch (const std::exception&) {
    return false;
  }
}

SignInFailure AuthenticatedControlPlane::classify(const std::exception_ptr& error) {
  if (!error) return SignInFailure::unreachable();
  try {
    std::rethrow_exception(error);
  } catch (const ControlPlaneError& refusal) {
    switch (refusal.kind()) {
      case ControlPlaneError::Kind::unexpectedStatus:
        return SignInFailure::server(*refusal.status());
      case ControlPlaneError::Kind::nodeUnavailable:
        return SignInFailure::server(*refusal.status(), refusal.code());
      case ControlPlaneError::Kind::clockSkew:
        return SignInFailure::clockSkew(refusal.offsetSeconds());
      case ControlPlaneError::Kind::wgKeyNotRegistered:
        return SignInFailure::server(400, "wg_key_not_registered");
      case ControlPlaneError::Kind::realityKeyNotRegistered:
        return SignInFailure::server(400, "reality_key_not_registered");
    }
  } catch (const ControlPlaneOrigin::ValidationError& refusal) {
    if (refusal.kind() == ControlPlaneOrigin::ValidationError::Kind::missingURL) return SignInFailure::originRefused();
  } catch (const std::exception&) {
  }
  return NoNetwork::isOffline(error) ? SignInFailure::offline() : SignInFailure::unreachable();
}

}  // namespace vesk
