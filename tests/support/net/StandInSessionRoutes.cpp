#include "tests/support/net/StandInSessionRoutes.hpp"

#include <optional>
#include <string>

namespace vesk::testing {

void addSessionRevokeRoute(StandInControlPlane& plane, StandInSignIn& signIn) {
  plane.route("POST", "/v1/auth/revoke", [&signIn](StandInControlPlane::Exchange& x) {
    if (!x.requireSignedSession()) return;
    const auto body = x.jsonBody();
    const auto member = [&body](const char* key) -> std::optional<std::string> {
      if (!body || !body->is_object()) return std::nullopt;
      const auto found = body->find(key);
      if (found == body->end() || !found->is_string()) return std::nullopt;
      return found->get<std::string>();
    };
    const std::optional<std::string> token = member("refresh_token");
    if (!token || !member("reason")) return x.answerError(400, "bad_request");
    const std::optional<StandInSignIn::RefreshToken> known = signIn.refreshToken(*token);
    if (!known || known->deviceID != x.access->deviceID) return x.answerError(400, "invalid_refresh_token");
    const bool revokedNow = signIn.revokeRefreshToken(*token);
    x.answerJSON(200, {{"status", revokedNow ? "revoked" : "already_revoked"}});
  });
}

}  // namespace vesk::testing
