#pragma once

// The revoke route of the stand-in control plane, beside the sign-in routes
// whose refresh tokens it revokes: "POST /v1/auth/revoke" takes a signed
// request with a live access token and {"refresh_token", "reason"} (400
// "bad_request" when either is missing or not text), refuses a refresh token
// it never issued or one of another device with 400
// "invalid_refresh_token", and answers 200 {"status": "revoked"}, or
// {"status": "already_revoked"} when the token was revoked before. A revoked
// token's refresh is refused "token_revoked". Scripts still go first.

#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk::testing {

// Both must outlive the route's use.
void addSessionRevokeRoute(StandInControlPlane& plane, StandInSignIn& signIn);

}  // namespace vesk::testing
