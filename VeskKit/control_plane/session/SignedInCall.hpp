#pragma once

// Runs one signed control-plane call for the signed-in user through the
// authenticated wrapper: the wrapper supplies the access token (one forced
// refresh and one more run after a 401), and each run signs with the nonce
// the client's shared nonce store gives at that moment ("" when it gives
// none) and the server clock's seconds, on the network pool.
//
//   const AuthenticatedOutcome<WidgetList> outcome = co_await SignedInCall::perform<WidgetList>(
//       plane, client, key, [](const ControlPlaneClient& c, const ControlPlaneCredentials& credentials) {
//         return widgets(c, credentials);
//       });
//
// The call is a plain blocking function (ControlPlaneCall's mechanics and the
// call's own status mapping); it is run at most twice and not kept after
// the task ends. Calls that return their own failure values come back as the
// success value, unrefreshed, as the wrapper says.
//
// The task holds its own copies of the client, the key, the call and the
// wrapper's refresher, so the wrapper and everything the caller passed may
// be let go at any time once perform() has returned.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCredentials.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/session/AuthenticatedControlPlane.hpp"
#include "VeskKit/control_plane/session/AuthenticatedOutcome.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

struct SignedInCall {
  SignedInCall() = delete;

  template <class T>
  using Call = std::function<T(const ControlPlaneClient& client, const ControlPlaneCredentials& credentials)>;

  // `key` must not be null. Never throws but what the wrapper lets through.
  template <class T>
  static platform::Task<AuthenticatedOutcome<T>> perform(const AuthenticatedControlPlane& plane,
                                                         ControlPlaneClient client, std::shared_ptr<DeviceKey> key,
                                                         Call<T> call) {
    AuthenticatedControlPlane::Operation<T> operation =
        [client = std::move(client), key = std::move(key), call = std::move(call)](std::string accessToken) {
          return run<T>(client, key, call, std::move(accessToken));
        };
    return plane.perform<T>(std::move(operation));
  }

  // The credentials of a call signed now: the bearer, the key, the nonce the
  // client's store gives (taken from it; "" when it gives none or there is
  // no store) and the server clock's seconds.
  static ControlPlaneCredentials credentials(const ControlPlaneClient& client, std::string bearer,
                                             const DeviceKey& key);

 private:
  template <class T>
  static platform::Task<T> run(ControlPlaneClient client, std::shared_ptr<DeviceKey> key, Call<T> call,
                               std::string bearer) {
    auto signedCall = [&] { return call(client, credentials(client, bearer, *key)); };
    co_return co_await platform::onNetwork(signedCall);
  }
};

}  // namespace vesk
