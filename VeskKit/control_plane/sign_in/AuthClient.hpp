#pragma once

// The small client through which a device signs in and keeps its session
// alive: the unauthenticated sign-in calls, the wait-for-pairing long poll
// and the one signed call of this road, the session refresh (device key, no
// bearer token). Each call builds its URL on the origin, sends once, feeds
// every answer to the server clock and either decodes a 2xx answer or throws
// the refusal as AuthTransportError. It keeps no nonce cache, never retries
// and does not handle clock skew: its callers decide what a refusal means.
//
// A client is an immutable value: copies share the transport and the clock,
// and calls may run concurrently from any thread. Every call blocks on the
// network (the long poll for up to ten minutes), so it runs through
// `onNetwork`, never on the main queue. A call made there ends, with
// CancellationError, when the task awaiting it is cancelled.
//
// What every call may throw, before anything is sent:
// ControlPlaneOrigin::ValidationError (missingURL when the parts form no URL,
// else the origin check's own), the encoder's error, and for the refresh the
// signer's or the key's error. After sending: the transport's error
// unchanged (the clock untouched), AuthTransportError for a status outside
// 200...299 (1xx and 3xx included), and the decoder's error for a 2xx body
// that does not read as the answer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/pipeline/ServerClock.hpp"
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartRequest.hpp"
#include "VeskKit/control_plane/sign_in/DeviceStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/EmailStartResponse.hpp"
#include "VeskKit/control_plane/sign_in/EmailVerifyResponse.hpp"
#include "VeskKit/control_plane/sign_in/PairWithTokenRequest.hpp"
#include "VeskKit/control_plane/sign_in/PairWithTokenResponse.hpp"
#include "VeskKit/control_plane/sign_in/RefreshResponse.hpp"
#include "VeskKit/control_plane/sign_in/SocialSignInRequest.hpp"
#include "VeskKit/control_plane/sign_in/SocialSignInResponse.hpp"
#include "VeskKit/control_plane/sign_in/StartPairingRequest.hpp"
#include "VeskKit/control_plane/sign_in/StartPairingResponse.hpp"
#include "VeskKit/control_plane/sign_in/TelegramWidgetRequest.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPRequest.hpp"
#include "platform/net/HTTPResponse.hpp"
#include "platform/net/HTTPTransport.hpp"

namespace vesk {

class AuthClient {
 public:
  // The paths of the sign-in calls.
  struct Path {
    Path() = delete;
    static constexpr std::string_view emailStart = "/v1/auth/email-start";
    static constexpr std::string_view emailVerify = "/v1/auth/email-verify";
    static constexpr std::string_view social = "/v1/auth/social";
    static constexpr std::string_view telegramWidget = "/v1/auth/telegram/widget";
    static constexpr std::string_view startPairing = "/v1/auth/start-pairing";
    static constexpr std::string_view pairWithToken = "/v1/auth/pair-with-token";
    static constexpr std::string_view waitForPairing = "/v1/auth/wait-for-pairing";
    static constexpr std::string_view refresh = "/v1/auth/refresh";
    static constexpr std::string_view deviceStart = "/v1/auth/device-start";
  };

  // The timeout of the long poll; the other calls ask for 60 seconds.
  static constexpr std::chrono::seconds waitForPairingTimeout{600};
  static constexpr std::chrono::seconds requestTimeout{60};

  // One answer of the long poll, whatever its status. The body is not read
  // here. serverDate is the answer's "Date" when it parses and lies inside
  // the clock's plausibility window (both ends included).
  struct PairingPoll {
    std::int64_t status = 0;
    platform::Bytes body;
    std::optional<Date> serverDate;
  };

  // The clock must outlive every copy of the client; it is normally
  // ServerClock::shared().
  AuthClient(ControlPlaneOrigin origin, std::shared_ptr<platform::HTTPTransport> transport, ServerClock& serverClock);

  const ControlPlaneOrigin& origin() const { return origin_; }
  const std::shared_ptr<platform::HTTPTransport>& transport() const { return transport_; }
  ServerClock& serverClock() const { return *serverClock_; }

  // POST emailStart with {"email": email}.
  EmailStartResponse emailStart(const std::string& email) const;
  // POST emailVerify with the request id and the code.
  EmailVerifyResponse emailVerify(const std::string& requestID, const std::string& code) const;
  SocialSignInResponse social(const SocialSignInRequest& request) const;
  SocialSignInResponse telegramWidget(const TelegramWidgetRequest& request) const;
  StartPairingResponse startPairing(const StartPairingRequest& request) const;
  DeviceStartResponse deviceStart(const DeviceStartRequest& request) const;
  PairWithTokenResponse pairWithToken(const PairWithTokenRequest& request) const;

  // GET waitForPairing?nonce=<nonce, percent-encoded as a query value>, with
  // "X-Vesk-Client" and no "Content-Type", waiting up to
  // waitForPairingTimeout. Throws only before sending and what the transport
  // throws; every status comes back as it is.
  PairingPoll waitForPairing(const std::string& nonce) const;

  // POST refresh with {"refresh_token": …}, signed with `key`, `nonce` and
  // `unixSeconds` exactly as given (no nonce cache, no clock read) and
  // carrying no "Authorization".
  RefreshResponse refresh(const std::string& refreshToken, const DeviceKey& key, std::string_view nonce,
                          std::int64_t unixSeconds) const;

 private:
  platform::URL endpointURL(std::string_view path, const std::optional<std::string>& nonceQuery = std::nullopt) const;
  platform::HTTPRequest jsonPost(std::string_view path, platform::Bytes body) const;
  // Sends once, feeds the clock, and passes a 2xx answer's body on.
  platform::Bytes exchange(const platform::HTTPRequest& request) const;
  template <class Response, class Request>
  Response post(std::string_view path, const Request& body) const;
  static AuthTransportError transportError(const platform::HTTPResponse& response);

  ControlPlaneOrigin origin_;
  std::shared_ptr<platform::HTTPTransport> transport_;
  ServerClock* serverClock_;
};

}  // namespace vesk
