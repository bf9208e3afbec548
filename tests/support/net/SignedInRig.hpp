#pragma once

// A device talking to the stand-in control plane as an app builds it: the
// origin, the stand-in with its sign-in routes, the real pinned transport
// to it, one server clock, an in-memory keychain, the device key, the
// session and nonce stores, the client, the session refresher and the
// authenticated wrapper, all sharing the transport, the clock and the nonce
// store. signInDevice() leaves a signed-in session in the store;
// registerDevice() lets calls that take their bearer directly reach the
// stand-in's signed routes. Feature tests add their route files to `plane`.
// Two knobs: the device clock can run ahead of or behind the stand-in's
// (setDeviceOffset), and a test about what the kit makes of answers the
// stand-in would never give can put its own transport in place of the
// pinned one.
//
// Header-only: it is used by the test binaries that link the control plane.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"
#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "VeskKit/control_plane/sign_in/AuthClient.hpp"
#include "tests/support/CountingSessionStore.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/TaskRunner.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk::testing {

// 2027-01-01T00:00:00Z: inside the server clock's window.
inline constexpr std::int64_t rigServerUnix = 1798761600;

class SignedInRig {
 public:
  // The stand-in's clock and the device's both stand still at `fixedUnix`;
  // with none, both read the real time.
  // `transport`, when given, carries every call of the client and the
  // refresher instead of the pinned transport to the stand-in.
  explicit SignedInRig(std::optional<std::int64_t> fixedUnix = rigServerUnix,
                       std::shared_ptr<platform::HTTPTransport> transport = nullptr)
      : fixedUnix_(fixedUnix), givenTransport_(std::move(transport)) {
    if (fixedUnix_) plane.setNow(*fixedUnix_);
  }

  // The device clock reads `seconds` away from the stand-in's from now on.
  void setDeviceOffset(double seconds) { deviceOffset_->store(seconds); }

  // The device clock, for another server clock over the same device.
  std::function<Date()> deviceNow() const {
    return [fixed = fixedUnix_, offset = deviceOffset_] {
      const Date base = fixed ? Date::fromUnixSeconds(static_cast<double>(*fixed)) : Date::now();
      return base.addingTimeInterval(offset->load());
    };
  }

  // A session the stand-in issued to `deviceID` for the rig's key, now in
  // the session store.
  StandInSignIn::IssuedSession signInDevice(const std::string& deviceID = "device-1") {
    const StandInSignIn::IssuedSession issued = signIn.issueSession(deviceID, keys->key->publicKey());
    store->put(SessionSecrets{issued.jwt, issued.refreshToken, Date::fromUnixSeconds(issued.expiresAt),
                              Date::fromUnixSeconds(issued.refreshExpiresAt), StandInSignIn::userID, deviceID});
    return issued;
  }

  // The rig's key registered for `deviceID` with `bearer` as a live access
  // token, without a session in the store.
  void registerDevice(const std::string& deviceID, const std::string& bearer) {
    plane.registerDevice(deviceID, keys->key->publicKey());
    plane.registerAccessToken(bearer, {deviceID, std::nullopt});
  }

  // A client like `client` over another transport; `withNonceStore` false
  // keeps no server nonces.
  ControlPlaneClient clientOver(std::shared_ptr<platform::HTTPTransport> other, bool withNonceStore = true) const {
    return ControlPlaneClient(origin, ControlPlanePins(plane.pins()), std::move(other),
                              withNonceStore ? nonces : nullptr, clock);
  }

 private:
  std::optional<std::int64_t> fixedUnix_;
  std::shared_ptr<platform::HTTPTransport> givenTransport_;
  std::shared_ptr<std::atomic<double>> deviceOffset_ = std::make_shared<std::atomic<double>>(0);

 public:
  StandInControlPlane plane;
  StandInSignIn signIn{plane};
  ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", originHost);
  std::shared_ptr<platform::HTTPTransport> transport =
      givenTransport_ ? givenTransport_
                      : std::make_shared<PinnedCurlTransport>(origin, ControlPlanePins(plane.pins()), false,
                                                              plane.seam());
  mutable ServerClock clock{deviceNow(), ServerClock::resolvedBuildDate()};
  std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
  std::shared_ptr<SoftwareKeyProvider> keys = std::make_shared<SoftwareKeyProvider>();
  std::shared_ptr<CountingSessionStore> store = std::make_shared<CountingSessionStore>();
  std::shared_ptr<DPoPNonceStore> nonces = std::make_shared<DPoPNonceStore>();
  ControlPlaneClient client{origin, ControlPlanePins(plane.pins()), transport, nonces, clock};
  std::shared_ptr<SessionRefresher> refresher =
      std::make_shared<SessionRefresher>(AuthClient(origin, transport, clock), store, nonces, keys, clock);
  AuthenticatedControlPlane wrapper{refresher};
  TaskRunner runner;
};

}  // namespace vesk::testing
