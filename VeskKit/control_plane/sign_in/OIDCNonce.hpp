#pragma once

// The one-time nonce of an OpenID Connect sign-in. Its raw text goes to the
// control plane with the identity token; its digest goes into the
// authorization request, so the token Google issues is bound to this one
// sign-in.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk {

struct OIDCNonce {
  OIDCNonce() = delete;

  // The fewest bytes a raw nonce must decode to.
  static constexpr std::size_t minimumRawBytes = 16;

  struct Nonce {
    // Sent to the control plane.
    std::string raw;
    // Put into the authorization request.
    std::string digest;

    friend bool operator==(const Nonce&, const Nonce&) = default;
  };

  class Error : public std::exception {
   public:
    enum class Kind { notBase64URL, tooShort };

    static Error notBase64URL() { return Error(Kind::notBase64URL); }
    static Error tooShort() { return Error(Kind::tooShort); }

    Kind kind() const { return kind_; }
    // "notBase64URL", "tooShort".
    const char* what() const noexcept override;

    friend bool operator==(const Error& a, const Error& b) { return a.kind_ == b.kind_; }

   private:
    explicit Error(Kind kind) : kind_(kind) {}

    Kind kind_;
  };

  // A fresh nonce: the raw text is the base64url text of 32 random bytes
  // (43 characters), the digest the base64url text of the SHA-256 of those
  // same bytes (not of the text).
  static Nonce make();

  // The digest that belongs to a raw nonce: the raw text is decoded as
  // base64url (leniently, as base64urlDecode does); throws Error
  // notBase64URL when it does not decode and tooShort when it holds fewer
  // than minimumRawBytes bytes. digest(make().raw) == make().digest.
  static std::string digest(std::string_view raw);

  // Unpadded base64url, the same codec as Base64URL's.
  static std::string base64url(platform::ByteView bytes);
  static std::optional<platform::Bytes> base64urlDecode(std::string_view text);
};

}  // namespace vesk

template <>
struct std::hash<vesk::OIDCNonce::Error> {
  std::size_t operator()(const vesk::OIDCNonce::Error& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.kind()));
  }
};
