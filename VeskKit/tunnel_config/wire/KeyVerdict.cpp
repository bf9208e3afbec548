#include "VeskKit/tunnel_config/wire/KeyVerdict.hpp"

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"

namespace vesk {

bool KeyVerdict::matches(const std::exception& error, std::string_view slug) {
  if (const auto* refusal = dynamic_cast<const ControlPlaneError*>(&error)) {
    switch (refusal->kind()) {
      case ControlPlaneError::Kind::wgKeyNotRegistered: return slug == APIErrorCode::wgKeyNotRegistered;
      case ControlPlaneError::Kind::realityKeyNotRegistered: return slug == APIErrorCode::realityKeyNotRegistered;
      default: break;
    }
  }
  const std::optional<SignInFailure> carried = carriedSignInFailure(error);
  return carried && matches(*carried, slug);
}

bool KeyVerdict::matches(const std::exception_ptr& error, std::string_view slug) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return matches(e, slug);
  } catch (...) {
    // A stored error may be of any type; only the kit's refusals name a key.
    return false;
  }
}

bool KeyVerdict::matches(const SignInFailure& failure, std::string_view slug) {
  return failure.kind() == SignInFailure::Kind::server && failure.status() == 400 && failure.code() &&
         *failure.code() == slug;
}

}  // namespace vesk
