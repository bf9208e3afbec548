#pragma once

// Signs a prepared request after checking that it stays on the control-plane
// origin. The path and query are read from the request's URL exactly as they
// go on the wire, so the control plane can rebuild the signed text byte for
// byte.

#include <cstdint>
#include <exception>
#include <string_view>

#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/net/HTTPRequest.hpp"

namespace vesk::DPoPRequestSigner {

class SigningError : public std::exception {
 public:
  enum class Kind { missingURL, missingHost };

  explicit SigningError(Kind kind) : kind_(kind) {}
  static SigningError missingURL() { return SigningError(Kind::missingURL); }
  static SigningError missingHost() { return SigningError(Kind::missingHost); }

  Kind kind() const { return kind_; }
  const char* what() const noexcept override { return kind_ == Kind::missingURL ? "missingURL" : "missingHost"; }

  friend bool operator==(const SigningError& a, const SigningError& b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
};

// The request carrying "X-Vesk-Signature", "X-Vesk-Nonce" and
// "X-Vesk-Timestamp" (replacing any value under those names); method, body
// and every other header unchanged. Signs the method ("GET" when empty), the
// URL's host with its port, the URL's percent-encoded path ("/" when empty)
// with "?" and the query when the query is not empty, and the body.
//
// Taken by value: a request moved in is signed and handed back without its
// body ever being copied.
//
// Throws SigningError for a request without URL or host,
// ControlPlaneOrigin::ValidationError for a URL off the origin,
// DPoP::CanonicalizationError, or whatever the key throws; nothing is signed
// then.
platform::HTTPRequest sign(platform::HTTPRequest request, const DeviceKey& key, std::string_view nonce,
                           std::int64_t unixSeconds, const ControlPlaneOrigin& origin);

}  // namespace vesk::DPoPRequestSigner
