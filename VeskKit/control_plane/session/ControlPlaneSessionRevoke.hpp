#pragma once

// The revocation of the device's session through the control-plane client:
// the bearer comes from the wrapper's session refresher, the refresh token
// from the session store. A refused access token (401) forces one refresh
// and one resend with the new token; nothing is retried beyond that. The
// revocation never changes the stored session: removing it is sign-out's
// clean-up.
//
// Store reads and the calls block, so they run on the background pool. The
// key, stores and wrapper are shared; the clock must outlive the value.

#include <memory>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/pipeline/ServerClock.hpp"
#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"
#include "VeskKit/control_plane/session/SessionRevoking.hpp"
#include "VeskKit/control_plane/session/SessionStoring.hpp"

namespace vesk {

class ControlPlaneSessionRevoke final : public SessionRevoking {
 public:
  // `nonce` is the server nonce signed into each request (may be empty).
  ControlPlaneSessionRevoke(std::shared_ptr<DeviceKey> key, std::string nonce, ControlPlaneClient client,
                            AuthenticatedControlPlane plane, std::shared_ptr<SessionStoring> sessionStore,
                            ServerClock& clock);

  // 1. The refresher's current session; anything but active is false with
  //    nothing sent.
  // 2. The refresh token from the store (none when the read fails or finds
  //    nothing, which the call refuses before sending).
  // 3. The revoke call with the session's access token: any 2xx is true.
  // 4. unexpectedStatus(401): a forced refresh; when it gives a session, the
  //    refresh token is read again and the call sent once more with the new
  //    access token and fresh seconds. Any other forced outcome is false.
  // 5. Any other failure is false.
  platform::Task<bool> revoke(SessionRevokeReason reason) override;

 private:
  enum class Sent { accepted, unauthorized, failed };

  static platform::Task<bool> run(std::shared_ptr<DeviceKey> key, std::string nonce, ControlPlaneClient client,
                                  AuthenticatedControlPlane plane, std::shared_ptr<SessionStoring> sessionStore,
                                  ServerClock* clock, SessionRevokeReason reason);
  static Sent send(const DeviceKey& key, const std::string& nonce, const ControlPlaneClient& client,
                   SessionStoring& sessionStore, const ServerClock& clock, SessionRevokeReason reason,
                   const std::string& bearer);

  std::shared_ptr<DeviceKey> key_;
  std::string nonce_;
  ControlPlaneClient client_;
  AuthenticatedControlPlane plane_;
  std::shared_ptr<SessionStoring> sessionStore_;
  ServerClock* clock_;
};

}  // namespace vesk
