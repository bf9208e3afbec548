#pragma once

// The revocation of the device's session through the control-plane client,
// run as a signed-in call (SignedInCall): the bearer comes from the
// wrapper's session refresher, the nonce from the client's shared nonce
// store, the refresh token from the session store. A refused access token
// (401) forces one refresh and one resend with the new token; nothing is
// retried beyond that. The revocation never changes the stored session:
// removing it is sign-out's clean-up.
//
// Store reads and the calls block, so they run on the background pool. The
// key, stores and wrapper are shared.
//
// The revoker may be let go at any time: a task revoke() handed out holds
// the key, the client, the wrapper and the session store itself, never the
// revoker, so whether it has started, waits for a thread, has its call out
// or is taking its answer, it runs to its end as said below.

#include <memory>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"
#include "VeskKit/control_plane/session/SessionRevoking.hpp"
#include "VeskKit/control_plane/session_store/SessionStoring.hpp"

namespace vesk {

class ControlPlaneSessionRevoke final : public SessionRevoking {
 public:
  ControlPlaneSessionRevoke(std::shared_ptr<DeviceKey> key, ControlPlaneClient client,
                            AuthenticatedControlPlane plane, std::shared_ptr<SessionStoring> sessionStore);

  // 1. The refresher's current session; anything but active is false with
  //    nothing sent.
  // 2. The refresh token from the store (none when the read fails or finds
  //    nothing, which the call refuses before sending).
  // 3. The revoke call with the session's access token: any 2xx is true.
  // 4. unexpectedStatus(401): a forced refresh; when it gives a session, the
  //    refresh token is read again and the call sent once more with the new
  //    access token, a nonce and fresh seconds. Any other forced outcome is
  //    false.
  // 5. Any other failure is false; a cancellation propagates.
  platform::Task<bool> revoke(SessionRevokeReason reason) override;

 private:
  static platform::Task<bool> run(std::shared_ptr<DeviceKey> key, ControlPlaneClient client,
                                  AuthenticatedControlPlane plane, std::shared_ptr<SessionStoring> sessionStore,
                                  SessionRevokeReason reason);

  std::shared_ptr<DeviceKey> key_;
  ControlPlaneClient client_;
  AuthenticatedControlPlane plane_;
  std::shared_ptr<SessionStoring> sessionStore_;
};

}  // namespace vesk
