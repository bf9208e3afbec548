#pragma once

// The kit's transport to the control plane: HTTPS over libcurl that talks to
// one origin only, with the server's chain pinned.
//
// On top of what CurlHTTPTransport always does (TLS verification, HTTPS
// only, no resumed sessions, the path sent as written, no cookies or cache,
// CR/LF header values refused), every send here:
// - accepts a new connection only when it is to the origin's host (letter
//   case aside) and its verified chain carries a pinned key, two with
//   `requireRotationMargin` (ChainPinCheck); otherwise it fails with
//   `pinRefused`, before the request is sent;
// - follows a redirect only when ControlPlaneOrigin::validate accepts the
//   target, and then as CurlHTTPTransport describes (a 301 or 302 turns a
//   POST into a GET without its body, a 303 turns any method but GET and
//   HEAD into GET, a 307 or 308 keeps method and body; a target of another
//   scheme, host or port gets neither "Authorization" nor the three
//   signature headers); any other redirect
//   answer is returned as it is, for the caller to see its status;
// - waits at most `requestTimeout` for a request that asked for 60 seconds
//   or less; a longer timeout (the 600-second long poll) is kept.
// One pool of connections serves every send of one transport; a connection
// or TLS session is never shared with a transport holding other pins.
//
// Safe for concurrent use: send may be called from many threads at once.

#include <chrono>

#include "VeskKit/control_plane/pipeline/ChainPinCheck.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"
#include "platform/net/CurlHTTPTransport.hpp"
#include "platform/net/HTTPTransport.hpp"

namespace vesk {

class PinnedCurlTransport final : public platform::HTTPTransport {
 public:
  // The longest a request that asked for 60 seconds or less may wait.
  static constexpr std::chrono::seconds requestTimeout{12};

  // `testSeam` is for tests only (extra trust anchors, a resolve override);
  // production code leaves it empty and never fills it from the
  // environment.
  PinnedCurlTransport(ControlPlaneOrigin origin, ControlPlanePins pins, bool requireRotationMargin,
                      platform::CurlHTTPTransport::TestSeam testSeam = {});

  const ControlPlaneOrigin& origin() const { return origin_; }
  const ControlPlanePins& pins() const { return pins_; }
  bool requireRotationMargin() const { return requireRotationMargin_; }

  // Sends once, as above, and returns the answer whatever its status.
  // Throws platform::HTTPTransportError.
  platform::HTTPResponse send(const platform::HTTPRequest& request) override;

  // The timeout a request is sent with: the smaller of `requestTimeout` and
  // its own when it asked for 60 seconds or less, else its own.
  static std::chrono::nanoseconds effectiveTimeout(std::chrono::nanoseconds requested);

 private:
  ControlPlaneOrigin origin_;
  ControlPlanePins pins_;
  bool requireRotationMargin_;
  ChainPinCheck chainCheck_;
  platform::CurlHTTPTransport engine_;
};

}  // namespace vesk
