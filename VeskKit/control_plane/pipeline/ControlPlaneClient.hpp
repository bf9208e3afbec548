#pragma once

// The one client through which the kit calls the control plane for a
// signed-in device. It holds the origin, the pinned transport, the server
// nonce cache and the server clock; each feature adds its own calls next to
// its types and hands them to the one signed pipeline, signedRequest, which
// builds the URL on the origin, signs, sends, feeds every answer to the clock
// and the nonce cache, and recovers by itself from a refused nonce and from a
// refused timestamp that the answer has just corrected. Calls that need no
// signature use only endpointURL and the transport.
//
// A client is an immutable value: copies share the transport, the nonce store
// and the clock, and calls may run concurrently from any thread. Every call
// blocks on the network, so it runs through `background`, never on the main
// queue.
//
// A feature call is written on ControlPlaneCall (the body, the pipeline,
// the status test and the decoding) and run for the signed-in user with
// SignedInCall, which takes the nonce from the shared store and the server
// clock's seconds; the README's "Adding a control-plane call" shows one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"
#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/pipeline/ServerClock.hpp"
#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPRequest.hpp"
#include "platform/net/HTTPResponse.hpp"
#include "platform/net/HTTPTransport.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

class ControlPlaneClient {
 public:
  // The request header naming the client build.
  static constexpr std::string_view clientTagHeader = "X-Vesk-Client";
  // How long a server nonce taken from an answer is kept, in seconds.
  static constexpr std::int64_t serverNonceLifetime = 60;

  // "ios/" followed by `version`. Published for the app; the kit's own
  // requests carry bundleClientTag().
  static std::string iOSClientTag(std::string_view version);
  // "ios/" followed by the bundle's "CFBundleShortVersionString" when that
  // is a string, else "ios/0". The prefix is "ios/" on every platform. The
  // tag is not cleaned: a version holding CR or LF makes the transport refuse
  // every request that carries it.
  static std::string bundleClientTag(const platform::Bundle& bundle);
  // The same for the main bundle.
  static std::string bundleClientTag();

  // `nonceStore` may be null: server nonces are then not kept. The clock
  // must outlive every copy of the client; it is normally
  // ServerClock::shared(), which lives as long as the process. No input
  // makes the client fail to be made.
  ControlPlaneClient(ControlPlaneOrigin origin, ControlPlanePins pins,
                     std::shared_ptr<platform::HTTPTransport> transport, std::shared_ptr<DPoPNonceStore> nonceStore,
                     ServerClock& serverClock);

  const ControlPlaneOrigin& origin() const { return origin_; }
  const ControlPlanePins& pins() const { return pins_; }
  const std::shared_ptr<platform::HTTPTransport>& transport() const { return transport_; }
  const std::shared_ptr<DPoPNonceStore>& nonceStore() const { return nonceStore_; }
  ServerClock& serverClock() const { return *serverClock_; }

  // "<scheme>://<host><path>" on the origin, without port or query; the path
  // is percent-encoded as a path, so a "?" in it never starts a query.
  // Throws ControlPlaneOrigin::ValidationError::missingURL when the parts
  // form no URL (a path that does not begin with "/", an origin without a
  // host).
  platform::URL endpointURL(std::string_view path) const;

  // The signed pipeline; at most three sends.
  //  1. Build the URL (its error is thrown before anything is sent).
  //  2. Send, signed with the caller's nonce and seconds.
  //  3. Feed the answer to the clock and the nonce cache; a 401's fresh
  //     nonce is claimed for this call's resend (DPoPNonceStore::claim), so
  //     no other call ever takes it from the cache.
  //  4. A 401 carrying a fresh server nonce: resend once with that nonce
  //     (never another call's) and the clock's seconds. When that answer is a
  //     skew refusal and feeding it moved the clock, send a third time with
  //     the same nonce and the new seconds; a skew refusal that did not move
  //     the clock, or a third one, throws clockSkew.
  //  5. Otherwise a skew refusal that moved the clock is resent once with
  //     the caller's nonce and the new seconds (a second refusal throws
  //     clockSkew); one that did not move it throws clockSkew at once.
  // The 401 of step 4 may also answer a copy the transport sent by itself:
  // libcurl sends a request again when the reused connection it went out on
  // dies before any of the answer arrives, though the server may have taken
  // the first copy (CurlHTTPTransport). That copy spent the nonce, so the
  // second is refused for it, and step 4 signs and sends the call once more:
  // a call the server does not answer as a replay when it comes twice can
  // then be applied twice (through a peer that cut the answer, one gift
  // checkout opened two checkouts, while purchase reports, answered
  // "replay", were settled once).
  // Every answer, whatever comes of the call, is fed to the clock and the
  // nonce cache before anything is decided. Returns the last answer whatever
  // its status (a 401 that is neither refusal included).
  //
  // `contentType` is sent only with a body; "Authorization: Bearer <token>"
  // only with a bearer token. The body is kept in one request that every
  // send signs anew, so a body moved in is never copied. Throws
  // ControlPlaneOrigin::ValidationError, the signer's errors
  // (DPoPRequestSigner::SigningError, DPoP::CanonicalizationError, the key's
  // own error) before the send they concern, platform::HTTPTransportError
  // from any send, and ControlPlaneError::clockSkew as above.
  platform::HTTPResponse signedRequest(std::string_view path, std::string_view method,
                                       std::optional<platform::Bytes> body, std::string_view contentType,
                                       const std::optional<std::string>& bearer, const DeviceKey& key,
                                       std::string_view nonce, std::int64_t unixSeconds) const;

  // The same pipeline for a URL the caller has built on the origin (with
  // endpointURL and appendingPathComponent, so an id joined into the path
  // stays one segment). The URL is sent and signed exactly as it is, never
  // encoded again; one off the origin is refused by the signer before
  // anything is sent.
  platform::HTTPResponse signedRequest(const platform::URL& url, std::string_view method,
                                       std::optional<platform::Bytes> body, std::string_view contentType,
                                       const std::optional<std::string>& bearer, const DeviceKey& key,
                                       std::string_view nonce, std::int64_t unixSeconds) const;

  // The answer's "X-Vesk-Server-Nonce" when DPoPNonceStore::isAcceptable,
  // kept in the nonce store (when there is one) for serverNonceLifetime
  // seconds from now; nothing otherwise.
  std::optional<std::string> captureServerNonce(const platform::HTTPResponse& response) const;

  // True when the body is the control plane's error body with the word
  // "dpop_skew_exceeded"; a body that does not read as one gives false.
  static bool isSkewRejection(platform::ByteView body);

 private:
  struct Fed {
    bool clockChanged = false;
    std::optional<std::string> freshNonce;
  };
  // The request every send of signedRequest signs: "X-Vesk-Client", the
  // body with its "Content-Type", "Authorization" when there is a bearer.
  static platform::HTTPRequest unsignedRequest(const platform::URL& url, std::string_view method,
                                               std::optional<platform::Bytes> body, std::string_view contentType,
                                               const std::optional<std::string>& bearer);
  // Signs `request` in place (the three signature headers, replacing those
  // of an earlier send) and sends it. A signing error is thrown and nothing
  // is sent; a transport error is thrown.
  platform::HTTPResponse sendSigned(platform::HTTPRequest& request, const DeviceKey& key, std::string_view nonce,
                                    std::int64_t unixSeconds) const;
  Fed feed(const platform::HTTPResponse& response) const;
  // feed for a 401 resent with its own nonce: the nonce is claimed from the
  // store for the resend instead of kept there.
  Fed feedRefusal(const platform::HTTPResponse& refusal) const;
  // The answer's "X-Vesk-Server-Nonce" when DPoPNonceStore::isAcceptable.
  static std::optional<std::string> serverNonce(const platform::HTTPResponse& response);
  static bool isSkewRefusal(const platform::HTTPResponse& response);
  ControlPlaneError clockSkew() const;

  ControlPlaneOrigin origin_;
  ControlPlanePins pins_;
  std::shared_ptr<platform::HTTPTransport> transport_;
  std::shared_ptr<DPoPNonceStore> nonceStore_;
  ServerClock* serverClock_;
};

}  // namespace vesk
