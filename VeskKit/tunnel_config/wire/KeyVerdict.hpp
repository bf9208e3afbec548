#pragma once

// Whether a failure means that one of the device's tunnel keys is not
// registered with the control plane, so the app registers it and connects
// again. The verdict is recognised both in the error the connect call throws
// and in the sign-in failure the authenticated wrapper makes of it
// (server(400) with the same word).
//
// `slug` is the error word asked about, in practice
// APIErrorCode::wgKeyNotRegistered or APIErrorCode::realityKeyNotRegistered.
// Words compare exactly.

#include <exception>
#include <string_view>

#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"

namespace vesk {

struct KeyVerdict {
  KeyVerdict() = delete;

  // ControlPlaneError::wgKeyNotRegistered and realityKeyNotRegistered match
  // their own word only; any other error matches when it carries a sign-in
  // failure (SignInFailureCarrying) that matches as below.
  static bool matches(const std::exception& error, std::string_view slug);
  // The same for a caught error of any type; an empty pointer or a thrown
  // value that is no exception never matches.
  static bool matches(const std::exception_ptr& error, std::string_view slug);
  // server with status 400 and a code equal to `slug`.
  static bool matches(const SignInFailure& failure, std::string_view slug);
};

}  // namespace vesk
