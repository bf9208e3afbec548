#include "VeskKit/control_plane/session/ControlPlaneSessionRevoke.hpp"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"
#include "VeskKit/control_plane/session/SignedInCall.hpp"

namespace vesk {

namespace {

// The stored refresh token; "" when the read fails or finds nothing.
std::string storedRefreshToken(SessionStoring& sessionStore) {
  const Expected<std::optional<SessionSecrets>, std::exception_ptr> session =
      ControlPlaneCall::attempt([&] { return sessionStore.load(); });
  if (!session || !*session) return "";
  return (*session)->refreshToken;
}

}  // namespace

ControlPlaneSessionRevoke::ControlPlaneSessionRevoke(std::shared_ptr<DeviceKey> key, ControlPlaneClient client,
                                                     AuthenticatedControlPlane plane,
                                                     std::shared_ptr<SessionStoring> sessionStore)
    : key_(std::move(key)),
      client_(std::move(client)),
      plane_(std::move(plane)),
      sessionStore_(std::move(sessionStore)) {}

platform::Task<bool> ControlPlaneSessionRevoke::revoke(SessionRevokeReason reason) {
  return run(key_, client_, plane_, sessionStore_, reason);
}

platform::Task<bool> ControlPlaneSessionRevoke::run(std::shared_ptr<DeviceKey> key, ControlPlaneClient client,
                                                    AuthenticatedControlPlane plane,
                                                    std::shared_ptr<SessionStoring> sessionStore,
                                                    SessionRevokeReason reason) {
  if (!key || !sessionStore || !plane.refresher()) co_return false;
  SignedInCall::Call<bool> call = [sessionStore, reason](const ControlPlaneClient& signedClient,
                                                         const ControlPlaneCredentials& credentials) {
    revokeSession(signedClient, storedRefreshToken(*sessionStore), reason, credentials.bearer.value_or(""),
                  credentials.key, credentials.nonce, credentials.unixSeconds);
    return true;
  };
  platform::Task<AuthenticatedOutcome<bool>> revocation =
      SignedInCall::perform<bool>(plane, std::move(client), std::move(key), std::move(call));
  const AuthenticatedOutcome<bool> outcome = co_await std::move(revocation);
  co_return outcome.kind() == AuthenticatedOutcome<bool>::Kind::success;
}

}  // namespace vesk
