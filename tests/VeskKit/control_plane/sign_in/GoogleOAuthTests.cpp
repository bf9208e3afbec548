#include "VeskKit/control_plane/sign_in/GoogleOAuth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/ParsedURL.hpp"
#include "tests/support/HostileJSON.hpp"

namespace vesk {
namespace {

using OAuthError = GoogleOAuth::Error;
using platform::URLQueryItem;

bool isBase64URL(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// What an operation gave: its text, or the error it threw.
using Result = std::variant<std::string, OAuthError>;

std::string describe(const Result& result) {
  if (const auto* text = std::get_if<std::string>(&result)) return "\"" + *text + "\"";
  return std::string("throws ") + std::get<OAuthError>(result).what();
}

Result codeResult(const std::string& callback, const std::string& expectedState) {
  try {
    return GoogleOAuth::code(callback, expectedState);
  } catch (const OAuthError& error) {
    return error;
  }
}

Result idTokenResult(const std::string& body) {
  try {
    return GoogleOAuth::idToken(platform::asBytes(body));
  } catch (const OAuthError& error) {
    return error;
  }
}

TEST(GoogleOAuthPKCETests, ChallengeOfTheRFC7636AppendixBVerifier) {
  const GoogleOAuth::PKCE pkce("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkce.verifier(), "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkce.challenge(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(GoogleOAuthPKCETests, FreshVerifiersAndStatesAreUnpaddedBase64URLOfTheirLength) {
  const GoogleOAuth::PKCE first = GoogleOAuth::makePKCE();
  const GoogleOAuth::PKCE second = GoogleOAuth::makePKCE();
  for (const GoogleOAuth::PKCE& pkce : {first, second}) {
    EXPECT_EQ(pkce.verifier().size(), 43u);
    EXPECT_TRUE(isBase64URL(pkce.verifier())) << pkce.verifier();
    EXPECT_EQ(pkce.challenge().size(), 43u);
    EXPECT_EQ(pkce, GoogleOAuth::PKCE(pkce.verifier()));
  }
  EXPECT_NE(first, second);

  const std::string state = GoogleOAuth::makeState();
  EXPECT_EQ(state.size(), 22u);
  EXPECT_TRUE(isBase64URL(state)) << state;
  EXPECT_NE(state, GoogleOAuth::makeState());
}

TEST(GoogleOAuthTests, RedirectAddressIsTheReversedClientID) {
  const struct {
    std::string clientID;
    std::optional<std::string> redirect;
  } cases[] = {
      {"123-abc.apps.googleusercontent.com", "com.googleusercontent.apps.123-abc:/oauth2redirect"},
      {"a.b", "b.a:/oauth2redirect"},
      {"nodot", std::nullopt},
      {"", std::nullopt},
      {"a..b", std::nullopt},
      {".a.b", std::nullopt},
      {"a.b.", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GoogleOAuth::redirectURI(c.clientID), c.redirect) << c.clientID;
    const std::optional<std::string> reversed =
        c.redirect ? std::optional(c.redirect->substr(0, c.redirect->size() - 16)) : std::nullopt;
    EXPECT_EQ(GoogleOAuth::reversedClientID(c.clientID), reversed) << c.clientID;
  }
}

TEST(GoogleOAuthTests, AuthorizationAddressCarriesTheEightItemsInOrder) {
  const platform::URL url = GoogleOAuth::authorizationURL("123-abc.apps.googleusercontent.com",
                                                          "com.googleusercontent.apps.123-abc:/oauth2redirect",
                                                          "NONCE-digest", "STATE_1", "CHALLENGE-x");
  const std::optional<platform::ParsedURL> parsed = platform::ParsedURL::parse(url.absoluteString());
  ASSERT_TRUE(parsed);
  const std::string endpoint = GoogleOAuth::authorizationEndpoint();
  EXPECT_EQ(url.absoluteString().substr(0, url.absoluteString().find('?')), endpoint);
  EXPECT_EQ(endpoint.substr(endpoint.find("/o/")), "/o/oauth2/v2/auth");
  const std::vector<URLQueryItem> expected = {
      {"client_id", "123-abc.apps.googleusercontent.com"},
      {"redirect_uri", "com.googleusercontent.apps.123-abc:/oauth2redirect"},
      {"response_type", "code"},
      {"scope", "openid email"},
      {"nonce", "NONCE-digest"},
      {"state", "STATE_1"},
      {"code_challenge", "CHALLENGE-x"},
      {"code_challenge_method", "S256"},
  };
  EXPECT_EQ(parsed->queryItems(), expected);
}

TEST(GoogleOAuthTests, AuthorizationValuesCannotAddOrEndItems) {
  const platform::URL url =
      GoogleOAuth::authorizationURL("id.x", "r", "a b&scope=evil", "s=t#u", "+/?");
  const std::vector<URLQueryItem> items = platform::ParsedURL::parse(url.absoluteString())->queryItems();
  ASSERT_EQ(items.size(), 8u) << url.absoluteString();
  EXPECT_EQ(items[3], (URLQueryItem{"scope", "openid email"}));
  EXPECT_EQ(items[4], (URLQueryItem{"nonce", "a b&scope=evil"}));
  EXPECT_EQ(items[5], (URLQueryItem{"state", "s=t#u"}));
  EXPECT_EQ(items[6], (URLQueryItem{"code_challenge", "+/?"}));
}

TEST(GoogleOAuthTests, EmptyClientIDIsNotConfiguredBeforeAnythingElse) {
  try {
    GoogleOAuth::authorizationURL("", "", "", "", "");
    FAIL() << "no error";
  } catch (const OAuthError& error) {
    EXPECT_EQ(error, OAuthError::notConfigured());
  }
}

TEST(GoogleOAuthTests, CallbackReading) {
  const std::string base = "com.googleusercontent.apps.123:/oauth2redirect";
  const std::string expected = "Zm9vYmFyYmF6cXV4cXV1eA";
  const struct {
    std::string name;
    std::string query;
    Result result;
  } cases[] = {
      {"code and state", "?state=" + expected + "&code=4/0Ab", std::string("4/0Ab")},
      {"escapes decoded, plus kept", "?code=4%2F0A+b%20c&state=" + expected, std::string("4/0A+b c")},
      {"later duplicates ignored", "?state=" + expected + "&code=first&code=second", std::string("first")},
      {"declined, even with a code", "?error=access_denied&state=" + expected + "&code=c", OAuthError::cancelled()},
      {"declined with a wrong state", "?error=access_denied&state=x", OAuthError::cancelled()},
      {"another error", "?error=server_error&state=" + expected, OAuthError::refused("server_error")},
      {"an error with an empty word", "?error=&state=" + expected + "&code=c", OAuthError::refused("")},
      {"an error without a value counts as none", "?error&state=" + expected + "&code=c", std::string("c")},
      {"no state", "?code=c", OAuthError::stateMismatch()},
      {"no query", "", OAuthError::stateMismatch()},
      {"state without a value", "?state&code=c", OAuthError::stateMismatch()},
      {"state differs in one character", "?state=Zm9vYmFyYmF6cXV4cXV1eB&code=c", OAuthError::stateMismatch()},
      {"state is a prefix", "?state=Zm9vYmFyYmF6cXV4cXV1&code=c", OAuthError::stateMismatch()},
      {"state runs longer", "?state=" + expected + "A&code=c", OAuthError::stateMismatch()},
      {"first state counts", "?state=x&state=" + expected + "&code=c", OAuthError::stateMismatch()},
      {"state in another letter case", "?state=ZM9VYMFYYMF6CXV4CXV1EA&code=c", OAuthError::stateMismatch()},
      {"no code", "?state=" + expected, OAuthError::malformedCallback()},
      {"empty code", "?state=" + expected + "&code=", OAuthError::malformedCallback()},
      {"code without a value", "?state=" + expected + "&code", OAuthError::malformedCallback()},
      {"code that is not UTF-8", "?state=" + expected + "&code=%FF", OAuthError::malformedCallback()},
  };
  for (const auto& c : cases) {
    const Result got = codeResult(base + c.query, expected);
    EXPECT_EQ(got, c.result) << c.name << ": got " << describe(got) << ", want " << describe(c.result);
  }
  for (const std::string text : {"with a space?state=s&code=c", "x:/r?code=%zz&state=s", "1x:/r?state=s&code=c"}) {
    EXPECT_EQ(codeResult(text, "s"), Result(OAuthError::malformedCallback())) << text;
  }
}

TEST(GoogleOAuthTests, TokenRequestIsAFormPostOfTheFivePairs) {
  const platform::HTTPRequest request =
      GoogleOAuth::tokenRequest("123-abc.apps.googleusercontent.com", "4/0Ab+cd",
                                "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                                "com.googleusercontent.apps.123-abc:/oauth2redirect");
  ASSERT_TRUE(request.url);
  EXPECT_EQ(request.url->absoluteString(), GoogleOAuth::tokenEndpoint());
  EXPECT_EQ(GoogleOAuth::tokenEndpoint().substr(GoogleOAuth::tokenEndpoint().rfind('/')), "/token");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.timeout, std::chrono::seconds(60));
  EXPECT_EQ(request.headers,
            (platform::HTTPHeaders{{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}}));
  ASSERT_TRUE(request.body);
  EXPECT_EQ(platform::string(*request.body),
            "client_id=123-abc.apps.googleusercontent.com&code=4%2F0Ab%2Bcd"
            "&code_verifier=dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk&grant_type=authorization_code"
            "&redirect_uri=com.googleusercontent.apps.123-abc%3A%2Foauth2redirect");
}

TEST(GoogleOAuthTests, TokenRequestFormEncoding) {
  const struct {
    std::string name;
    std::string code;
    std::string encoded;
  } cases[] = {
      {"unreserved marks pass", "a-b.c_d~e", "a-b.c_d~e"},
      {"separators and reserved characters", "a b&c=d+e/f?g#h%i", "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25i"},
      {"upper-case hexadecimal", "\x7f*", "%7F%2A"},
      {"a control character", std::string("a\0b", 3), "a%00b"},
      {"Unicode letters pass as UTF-8", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"a combining mark passes", "e\xcc\x81", "e\xcc\x81"},
      {"other digits pass", "\xd9\xa3", "\xd9\xa3"},
      {"a symbol outside the letters is escaped per byte", "\xf0\x9f\x98\x80", "%F0%9F%98%80"},
      {"a non-breaking space is escaped", "\xc2\xa0", "%C2%A0"},
      {"not UTF-8 becomes empty", "ab\xff", ""},
      {"an encoded surrogate is not UTF-8", "\xed\xa0\x80", ""},
      {"empty stays present", "", ""},
  };
  for (const auto& c : cases) {
    const platform::HTTPRequest request = GoogleOAuth::tokenRequest("id", c.code, "v", "r");
    EXPECT_EQ(platform::string(*request.body),
              "client_id=id&code=" + c.encoded + "&code_verifier=v&grant_type=authorization_code&redirect_uri=r")
        << c.name;
  }
  EXPECT_EQ(platform::string(*GoogleOAuth::tokenRequest("", "", "", "").body),
            "client_id=&code=&code_verifier=&grant_type=authorization_code&redirect_uri=");
}

TEST(GoogleOAuthTests, IdentityTokenFromTheTokenAnswer) {
  const struct {
    std::string body;
    Result result;
  } cases[] = {
      {R"({"access_token":"a","id_token":"eyJhbGciOi.x.y","expires_in":3599})", std::string("eyJhbGciOi.x.y")},
      {"\xef\xbb\xbf{\"id_token\":\"t\"}", std::string("t")},
      {R"({"id_token":""})", OAuthError::noIdentityToken()},
      {R"({"access_token":"x"})", OAuthError::noIdentityToken()},
      {R"({"id_token":null})", OAuthError::noIdentityToken()},
      {R"({"id_token":7})", OAuthError::noIdentityToken()},
      {R"({"id_token":["t"]})", OAuthError::noIdentityToken()},
      {R"({"error":"invalid_grant","error_description":"Bad Request"})", OAuthError::noIdentityToken()},
      {"{}", OAuthError::noIdentityToken()},
      {R"(["id_token"])", OAuthError::malformedTokenResponse()},
      {R"("id_token")", OAuthError::malformedTokenResponse()},
      {"null", OAuthError::malformedTokenResponse()},
      {"", OAuthError::malformedTokenResponse()},
      {R"({"id_token":"t")", OAuthError::malformedTokenResponse()},
      {"{\"id_token\":\"\xff\"}", OAuthError::malformedTokenResponse()},
      {"<html>502</html>", OAuthError::malformedTokenResponse()},
  };
  for (const auto& c : cases) {
    const Result got = idTokenResult(c.body);
    EXPECT_EQ(got, c.result) << c.body << ": got " << describe(got) << ", want " << describe(c.result);
  }
}

TEST(GoogleOAuthTests, ALargeTokenAnswerOfManyMembersReadsAsItsShortFormDoes) {
  testing::expectLargeFormsReadAsShortForms(
      R"({"access_token":"a","id_token":"eyJhbGciOi.x.y","expires_in":3599})",
      [](const std::string& body) { return describe(idTokenResult(body)); });
}

TEST(GoogleOAuthTests, ErrorsEqualByCaseAndRefusedCode) {
  EXPECT_EQ(OAuthError::refused("a"), OAuthError::refused("a"));
  EXPECT_NE(OAuthError::refused("a"), OAuthError::refused("b"));
  EXPECT_NE(OAuthError::cancelled(), OAuthError::malformedCallback());
  EXPECT_STREQ(OAuthError::refused("server_error").what(), "refused(\"server_error\")");
  EXPECT_STREQ(OAuthError::stateMismatch().what(), "stateMismatch");
}

}  // namespace
}  // namespace vesk
