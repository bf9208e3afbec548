#include "VeskKit/control_plane/sign_in/GoogleOAuth.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

#include "BuildSettings.hpp"
#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/sign_in/SecureRandomBytes.hpp"
#include "platform/core/ICUText.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/ParsedURL.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/URLComponents.hpp"
#include "platform/net/SHA256.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk {

namespace {

const char* kindName(GoogleOAuth::Error::Kind kind) {
  using Kind = GoogleOAuth::Error::Kind;
  switch (kind) {
    case Kind::refused: return "refused";
    case Kind::notConfigured: return "notConfigured";
    case Kind::malformedClientID: return "malformedClientID";
    case Kind::malformedEndpoint: return "malformedEndpoint";
    case Kind::cancelled: return "cancelled";
    case Kind::malformedCallback: return "malformedCallback";
    case Kind::stateMismatch: return "stateMismatch";
    case Kind::malformedTokenResponse: return "malformedTokenResponse";
    case Kind::noIdentityToken: return "noIdentityToken";
  }
  return "unknown";
}

std::vector<std::string_view> splitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// The value of the first query item with this name; an item without "="
// counts as missing.
std::optional<std::string> firstValue(const std::vector<platform::URLQueryItem>& items, std::string_view name) {
  for (const platform::URLQueryItem& item : items) {
    if (item.name == name) return item.value;
  }
  return std::nullopt;
}

bool passesUnencoded(UChar32 c) {
  if (c == '-' || c == '.' || c == '_' || c == '~') return true;
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Form encoding as the token endpoint reads it: everything but Unicode
// letters, marks and digits and "-._~" becomes "%XX" per UTF-8 byte. A text
// that is not UTF-8, or too long for ICU's 32-bit lengths, cannot be encoded
// and becomes empty.
std::string formEncoded(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  if (text.size() > platform::maximumICULength) return {};
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return {};
    const bool plain = passesUnencoded(c);
    for (std::int32_t i = start; i < at; ++i) {
      if (plain) {
        out.push_back(static_cast<char>(bytes[i]));
      } else {
        out.push_back('%');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0f]);
      }
    }
  }
  return out;
}

// The endpoint text as URL components: scheme, host and path, nothing the
// components cannot carry (user, port, query, fragment, escapes).
std::optional<platform::URLComponents> endpointComponents(std::string_view endpoint) {
  const std::optional<platform::ParsedURL> parsed = platform::ParsedURL::parse(endpoint);
  if (!parsed || !parsed->scheme || !parsed->host || parsed->user || parsed->port || parsed->query ||
      parsed->fragment || parsed->path.find('%') != std::string::npos) {
    return std::nullopt;
  }
  platform::URLComponents components;
  components.scheme = *parsed->scheme;
  components.host = *parsed->host;
  components.path = parsed->path;
  return components;
}

}  // namespace

GoogleOAuth::Error::Error(Kind kind, std::string code) : kind_(kind), code_(std::move(code)) {
  description_ = kindName(kind_);
  if (kind_ == Kind::refused) description_ += "(" + platform::text::quotedDebug(code_) + ")";
}

GoogleOAuth::Error GoogleOAuth::Error::refused(std::string code) { return Error(Kind::refused, std::move(code)); }

std::string GoogleOAuth::authorizationEndpoint() {
  return std::string("https://") + buildSettings::googleAccountsHost + "/o/oauth2/v2/auth";
}

std::string GoogleOAuth::tokenEndpoint() { return std::string("https://") + buildSettings::googleTokenHost + "/token"; }

std::string GoogleOAuth::clientID() { return buildSettings::googleClientID; }

GoogleOAuth::PKCE::PKCE(std::string verifier) : verifier_(std::move(verifier)) {
  challenge_ = Base64URL::encodeNoPad(platform::SHA256::hash(platform::asBytes(verifier_)));
}

std::optional<std::string> GoogleOAuth::reversedClientID(std::string_view clientID) {
  const std::vector<std::string_view> parts = splitAtDots(clientID);
  if (parts.size() < 2) return std::nullopt;
  std::string reversed;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (part->empty()) return std::nullopt;
    if (!reversed.empty()) reversed += '.';
    reversed += *part;
  }
  return reversed;
}

std::optional<std::string> GoogleOAuth::redirectURI(std::string_view clientID) {
  std::optional<std::string> reversed = reversedClientID(clientID);
  if (!reversed) return std::nullopt;
  return *reversed + ":/oauth2redirect";
}

GoogleOAuth::PKCE GoogleOAuth::makePKCE() { return PKCE(Base64URL::encodeNoPad(secureRandomBytes(32))); }

std::string GoogleOAuth::makeState() { return Base64URL::encodeNoPad(secureRandomBytes(16)); }

platform::URL GoogleOAuth::authorizationURL(std::string_view clientID, std::string_view redirectURI,
                                            std::string_view nonceDigest, std::string_view state,
                                            std::string_view codeChallenge) {
  if (clientID.empty()) throw Error::notConfigured();
  const std::optional<platform::URLComponents> components = endpointComponents(authorizationEndpoint());
  if (!components) throw Error::malformedEndpoint();
  const std::vector<platform::URLComponents::QueryItem> items = {
      {"client_id", std::string(clientID)},
      {"redirect_uri", std::string(redirectURI)},
      {"response_type", "code"},
      {"scope", std::string(scope)},
      {"nonce", std::string(nonceDigest)},
      {"state", std::string(state)},
      {"code_challenge", std::string(codeChallenge)},
      {"code_challenge_method", "S256"},
  };
  std::optional<platform::URL> url = components->url(items);
  if (!url) throw Error::malformedEndpoint();
  return *std::move(url);
}

std::string GoogleOAuth::code(std::string_view callback, std::string_view expectedState) {
  const std::optional<platform::ParsedURL> parsed = platform::ParsedURL::parse(callback);
  if (!parsed) throw Error::malformedCallback();
  const std::vector<platform::URLQueryItem> items = parsed->queryItems();

  if (const std::optional<std::string> error = firstValue(items, "error")) {
    if (*error == "access_denied") throw Error::cancelled();
    throw Error::refused(*error);
  }
  const std::optional<std::string> state = firstValue(items, "state");
  if (!state || !platform::constantTimeEquals(*state, expectedState)) throw Error::stateMismatch();
  std::optional<std::string> code = firstValue(items, "code");
  if (!code || code->empty()) throw Error::malformedCallback();
  return *std::move(code);
}

platform::HTTPRequest GoogleOAuth::tokenRequest(std::string_view clientID, std::string_view code,
                                                std::string_view codeVerifier, std::string_view redirectURI) {
  std::optional<platform::URL> url = platform::URL::parse(tokenEndpoint());
  if (!url) throw Error::malformedEndpoint();
  platform::HTTPRequest request(*std::move(url));
  request.method = "POST";
  request.timeout = std::chrono::seconds(60);
  request.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");

  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"client_id", clientID},
      {"code", code},
      {"code_verifier", codeVerifier},
      {"grant_type", "authorization_code"},
      {"redirect_uri", redirectURI},
  };
  std::string body;
  for (const auto& [name, value] : pairs) {
    if (!body.empty()) body += '&';
    body += formEncoded(name);
    body += '=';
    body += formEncoded(value);
  }
  request.body = platform::bytes(body);
  return request;
}

std::string GoogleOAuth::idToken(platform::ByteView tokenResponse) {
  platform::json::Value document;
  try {
    document = platform::json::parse(platform::string(tokenResponse));
  } catch (const platform::json::DecodingError&) {
    throw Error::malformedTokenResponse();
  }
  if (!document.is_object()) throw Error::malformedTokenResponse();
  const auto token = document.find("id_token");
  if (token == document.end() || !token->is_string() || token->get_ref<const std::string&>().empty()) {
    throw Error::noIdentityToken();
  }
  return token->get<std::string>();
}

}  // namespace vesk
