#pragma once

// Signing in with Google as a public OAuth 2.0 client: the authorization-code
// flow with PKCE (RFC 7636, S256) and an OpenID Connect nonce. Stateless and
// synchronous; nothing here sends anything. The app makes the PKCE pair, the
// state and the nonce, shows authorizationURL in a browser, reads the code
// from the redirect with code(), sends tokenRequest() through its transport,
// reads the identity token from the answer with idToken() and hands it, with
// the nonce's raw text, to the sign-in coordinator as provider "google".
// Every operation may run on any thread.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPRequest.hpp"

namespace vesk {

struct GoogleOAuth {
  GoogleOAuth() = delete;

  // "https://<VESK_GOOGLE_ACCOUNTS_HOST>/o/oauth2/v2/auth".
  static std::string authorizationEndpoint();
  // "https://<VESK_GOOGLE_TOKEN_HOST>/token".
  static std::string tokenEndpoint();
  static constexpr std::string_view scope = "openid email";
  // The app's client id as the build names it (VESK_GOOGLE_CLIENT_ID); empty
  // when Google sign-in is not configured.
  static std::string clientID();

  // A PKCE code verifier and its S256 challenge.
  class PKCE {
   public:
    // The challenge is the base64url text of the SHA-256 of the verifier's
    // UTF-8 bytes.
    explicit PKCE(std::string verifier);

    const std::string& verifier() const { return verifier_; }
    const std::string& challenge() const { return challenge_; }

    friend bool operator==(const PKCE&, const PKCE&) = default;

   private:
    std::string verifier_;
    std::string challenge_;
  };

  class Error : public std::exception {
   public:
    enum class Kind {
      refused,
      notConfigured,
      malformedClientID,
      malformedEndpoint,
      cancelled,
      malformedCallback,
      stateMismatch,
      malformedTokenResponse,
      noIdentityToken,
    };

    // The authorization server sent back an error other than
    // "access_denied"; carries its error code.
    static Error refused(std::string code);
    // The client id is empty.
    static Error notConfigured() { return Error(Kind::notConfigured); }
    // The client id is not of a usable form (no operation gives it).
    static Error malformedClientID() { return Error(Kind::malformedClientID); }
    // An endpoint or the built authorization address is not a valid URL.
    static Error malformedEndpoint() { return Error(Kind::malformedEndpoint); }
    // The user declined ("access_denied").
    static Error cancelled() { return Error(Kind::cancelled); }
    // The redirect cannot be read, or carries no authorization code.
    static Error malformedCallback() { return Error(Kind::malformedCallback); }
    // The redirect carries no state, or not the expected one.
    static Error stateMismatch() { return Error(Kind::stateMismatch); }
    // The token answer is not a JSON object.
    static Error malformedTokenResponse() { return Error(Kind::malformedTokenResponse); }
    // The token answer has no non-empty "id_token".
    static Error noIdentityToken() { return Error(Kind::noIdentityToken); }

    Kind kind() const { return kind_; }
    // The error code of refused; empty otherwise.
    const std::string& code() const { return code_; }

    // "refused(\"server_error\")", "cancelled", "stateMismatch"...
    const char* what() const noexcept override { return description_.c_str(); }

    // The same case; for refused equal codes.
    friend bool operator==(const Error& a, const Error& b) { return a.kind_ == b.kind_ && a.code_ == b.code_; }

   private:
    explicit Error(Kind kind, std::string code = {});

    Kind kind_;
    std::string code_;
    std::string description_;
  };

  // The client id's dot-separated parts in reverse order, joined by dots;
  // nothing for an id with fewer than two parts or with an empty one (two
  // dots in a row, a dot at either end).
  static std::optional<std::string> reversedClientID(std::string_view clientID);
  // The reversed client id followed by ":/oauth2redirect"; nothing when it
  // has no reversed form.
  static std::optional<std::string> redirectURI(std::string_view clientID);

  // A verifier of 32 fresh random bytes in base64url (43 characters) and its
  // challenge.
  static PKCE makePKCE();
  // 16 fresh random bytes in base64url (22 characters).
  static std::string makeState();

  // The authorization endpoint with exactly these query items, in order:
  // client_id, redirect_uri, response_type "code", scope, nonce (the nonce's
  // digest), state, code_challenge, code_challenge_method "S256". Values are
  // percent-encoded as query values and not otherwise checked. Throws Error
  // notConfigured for an empty client id (before anything else) and
  // malformedEndpoint when the endpoint or the result is not a URL.
  static platform::URL authorizationURL(std::string_view clientID, std::string_view redirectURI,
                                        std::string_view nonceDigest, std::string_view state,
                                        std::string_view codeChallenge);

  // The authorization code of the redirect the browser handed back, read as
  // a URI reference (the app's own scheme has no "//"). Looks at the first
  // item of each name; an item without "=" counts as missing. An "error"
  // item throws cancelled for "access_denied" and refused with its value for
  // any other; then a missing state, or one that differs from
  // `expectedState` (compared in time that does not depend on where they
  // differ), throws stateMismatch; then a missing or empty "code" throws
  // malformedCallback, as does a text that is no URI reference.
  static std::string code(std::string_view callback, std::string_view expectedState);

  // The POST to the token endpoint that trades the code for tokens:
  // Content-Type "application/x-www-form-urlencoded; charset=UTF-8" and no
  // other header, a 60 s timeout, and the body client_id, code,
  // code_verifier, grant_type "authorization_code" and redirect_uri in that
  // order. Each name and value is percent-encoded (upper-case hex over its
  // UTF-8 bytes) except Unicode letters, marks and digits and "-._~"; a value
  // that is not UTF-8 is sent empty. Throws malformedEndpoint when the token
  // endpoint is not a URL.
  static platform::HTTPRequest tokenRequest(std::string_view clientID, std::string_view code,
                                            std::string_view codeVerifier, std::string_view redirectURI);

  // The "id_token" of the token endpoint's answer body, whatever its status.
  // Throws malformedTokenResponse when the body is not a JSON object and
  // noIdentityToken when "id_token" is missing, not a string or empty.
  static std::string idToken(platform::ByteView tokenResponse);
};

}  // namespace vesk
