#include "VeskKit/control_plane/session/ControlPlaneSessionRevoke.hpp"

#include <optional>
#include <utility>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"
#include "platform/core/Background.hpp"

namespace vesk {

ControlPlaneSessionRevoke::ControlPlaneSessionRevoke(std::shared_ptr<DeviceKey> key, std::string nonce,
                                                     ControlPlaneClient client, AuthenticatedControlPlane plane,
                                                     std::shared_ptr<SessionStoring> sessionStore, ServerClock& clock)
    : key_(std::move(key)),
      nonce_(std::move(nonce)),
      client_(std::move(client)),
      plane_(std::move(plane)),
      sessionStore_(std::move(sessionStore)),
      clock_(&clock) {}

platform::Task<bool> ControlPlaneSessionRevoke::revoke(SessionRevokeReason reason) {
  return run(key_, nonce_, client_, plane_, sessionStore_, clock_, reason);
}

ControlPlaneSessionRevoke::Sent ControlPlaneSessionRevoke::send(const DeviceKey& key, const std::string& nonce,
                                                                const ControlPlaneClient& client,
                                                                SessionStoring& sessionStore, const ServerClock& clock,
                                                                SessionRevokeReason reason, const std::string& bearer) {
  std::string refreshToken;
  try {
    if (const std::optional<SessionSecrets> session = sessionStore.load()) refreshToken = session->refreshToken;
  } catch (...) {
  }
  try {
    revokeSession(client, refreshToken, reason, bearer, key, nonce, clock.unixSeconds());
    return Sent::accepted;
  } catch (const ControlPlaneError& error) {
    if (error.kind() == ControlPlaneError::Kind::unexpectedStatus && error.status() == 401) return Sent::unauthorized;
  } catch (...) {
  }
  return Sent::failed;
}

platform::Task<bool> ControlPlaneSessionRevoke::run(std::shared_ptr<DeviceKey> key, std::string nonce,
                                                    ControlPlaneClient client, AuthenticatedControlPlane plane,
                                                    std::shared_ptr<SessionStoring> sessionStore, ServerClock* clock,
                                                    SessionRevokeReason reason) {
  if (!key || !sessionStore || !plane.refresher()) co_return false;
  const SessionOutcome current = co_await plane.refresher()->currentSession();
  if (current.kind() != SessionOutcome::Kind::active) co_return false;

  std::string bearer = current.session()->jwt;
  auto call = [&] { return send(*key, nonce, client, *sessionStore, *clock, reason, bearer); };
  const Sent first = co_await platform::onNetwork(call);
  if (first != Sent::unauthorized) co_return first == Sent::accepted;

  const SessionOutcome forced = co_await plane.refresher()->forceRefresh();
  if (forced.kind() != SessionOutcome::Kind::active) co_return false;
  bearer = forced.session()->jwt;
  co_return co_await platform::onNetwork(call) == Sent::accepted;
}

}  // namespace vesk
