#pragma once

// Request signatures, scheme "vesk-dpop-v1": the device key signs a
// canonical text naming the request's method, host, path and query, a
// server nonce, the time and a digest of the body, and the signature travels
// in three headers. Everything here is a pure function of its inputs and the
// key, safe on any thread.
//
// The canonical text is seven lines joined by "\n" (no final line feed):
//   vesk-dpop-v1
//   the method, upper-cased
//   the host, lower-cased, without port or IPv6 brackets
//   the path with query, as it goes on the wire
//   the nonce (possibly empty)
//   the Unix seconds in decimal
//   the SHA-256 of the body in lower-case hexadecimal (of zero bytes when
//   there is no body)

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPHeaders.hpp"

namespace vesk::DPoP {

inline constexpr std::string_view versionTag = "vesk-dpop-v1";

namespace Header {
inline constexpr std::string_view signature = "X-Vesk-Signature";
inline constexpr std::string_view nonce = "X-Vesk-Nonce";
inline constexpr std::string_view timestamp = "X-Vesk-Timestamp";
// In answers: a fresh nonce from the control plane.
inline constexpr std::string_view serverNonce = "X-Vesk-Server-Nonce";
}  // namespace Header

// The three request headers of one signature.
struct Headers {
  std::string signatureBase64URL;
  std::string nonce;
  std::string timestamp;

  // "X-Vesk-Signature", "X-Vesk-Nonce" and "X-Vesk-Timestamp" with their
  // values, in that order.
  platform::HTTPHeaders headerFields() const;

  friend bool operator==(const Headers&, const Headers&) = default;
};

// A method or host that cannot be signed: client and server would not agree
// byte for byte on what was signed.
class CanonicalizationError : public std::exception {
 public:
  enum class Kind { nonASCIIMethod, nonASCIIHost };

  static CanonicalizationError nonASCIIMethod(std::string method);
  static CanonicalizationError nonASCIIHost(std::string host);

  Kind kind() const { return kind_; }
  // The method or host that was refused.
  const std::string& value() const { return value_; }

  // A sentence for developers, starting "DPoP: non-ASCII HTTP method " or
  // "DPoP: non-ASCII host " and the refused text quoted.
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const CanonicalizationError& a, const CanonicalizationError& b) {
    return a.kind_ == b.kind_ && a.value_ == b.value_;
  }

 private:
  CanonicalizationError(Kind kind, std::string value);

  Kind kind_;
  std::string value_;
  std::string description_;
};

// The canonical text's UTF-8 bytes. `host` may carry a port or IPv6
// brackets (canonicalHost removes them); an empty body digests as no body.
// Throws CanonicalizationError when the method or the host holds a byte of
// 128 or above.
platform::Bytes buildCanonical(std::string_view method, std::string_view host, std::string_view pathQuery,
                               std::string_view nonce, std::int64_t unixSeconds, platform::ByteView body);

// Signs the canonical text with the key: the signature as unpadded
// base64url, the nonce unchanged, the seconds in decimal (the same text as
// the canonical line). Throws CanonicalizationError, or whatever the key
// throws.
Headers sign(const DeviceKey& key, std::string_view method, std::string_view host, std::string_view pathQuery,
             std::string_view nonce, std::int64_t unixSeconds, platform::ByteView body);

// Lower-cased; a port after the last ":" cut off unless a "]" follows it;
// then one leading "[" and one trailing "]" removed.
std::string canonicalHost(std::string_view host);

// The path alone when the query is empty, else path "?" query.
std::string pathWithQuery(std::string_view escapedPath, std::string_view rawQuery);

}  // namespace vesk::DPoP
