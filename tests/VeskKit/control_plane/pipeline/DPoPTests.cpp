/*
 * Checks the text that a request signature covers, the signature itself and the headers that carry
 * it. The first tests call DPoP directly: they compare the canonical text with written-out strings
 * and verify a signature with OpenSSL instead of the project's own code. The later ones go through
 * DPoPRequestSigner, which takes method, host, path and body from an HTTP request and first checks
 * it against the permitted origin. Their fixture uses a software key that records the last text it
 * signed and counts its signatures, which is how they show that a refused request never reaches
 * the key.
 */
#include "VeskKit/control_plane/pipeline/DPoP.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"

namespace vesk {
namespace {

using platform::Bytes;
using platform::ByteView;

// The last line of the canonical text when there is no body: the SHA-256 of zero bytes in
// lower-case hex.
constexpr const char* emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string canonical(std::string_view method, std::string_view host, std::string_view pathQuery,
                      std::string_view nonce, std::int64_t seconds, std::string_view body) {
  return platform::string(DPoP::buildCanonical(method, host, pathQuery, nonce, seconds, platform::asBytes(body)));
}

// What the control plane does with the registered key: the compressed point
// in a SubjectPublicKeyInfo, read and checked by OpenSSL alone.
bool opensslVerifies(const Bytes& compressedKey, ByteView der, ByteView message) {
  const unsigned char header[] = {0x30, 0x39, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                                  0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x22, 0x00};
  Bytes spki(std::begin(header), std::end(header));
  spki.insert(spki.end(), compressedKey.begin(), compressedKey.end());
  // d2i_PUBKEY moves the pointer it is given past what it has read, so it gets a copy and not the
  // start of the buffer.
  const unsigned char* cursor = spki.data();
  const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size())), EVP_PKEY_free);
  if (!key) return false;
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  // Only 1 means a valid signature. OpenSSL returns 0 for a mismatch and may return a negative
  // number for other errors, which would count as true if the result were used as a bool.
  return EVP_DigestVerify(context.get(), der.data(), der.size(), message.data(), message.size()) == 1;
}

TEST(DPoPTests, CanonicalTextIsSevenLinesWithoutAFinalLineFeed) {
  // The lines are a fixed tag, the method in capitals, the host in lower case without port or
  // brackets, path and query untouched, the nonce, the seconds in decimal and the body's digest.
  // An empty nonce still takes up its line, so the count stays at seven and no field can slide
  // into the place of another.
  const struct {
    const char* method;
    const char* host;
    const char* pathQuery;
    const char* nonce;
    std::int64_t seconds;
    const char* body;
    std::string expected;
  } cases[] = {
      {"GET", "api.vesk.example", "/v1/me", "n0nce", 1788220800, "",
       std::string("vesk-dpop-v1\nGET\napi.vesk.example\n/v1/me\nn0nce\n1788220800\n") + emptyDigest},
      {"post", "api.vesk.example", "/v1/vpn/connect", "", 1788220800, "{}",
       "vesk-dpop-v1\nPOST\napi.vesk.example\n/v1/vpn/connect\n\n1788220800\n"
       "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
      {"Delete", "API.Vesk.Example:8443", "/v1/me/devices/a%2Fb?x=%2F", "n", -5, "",
       std::string("vesk-dpop-v1\nDELETE\napi.vesk.example\n/v1/me/devices/a%2Fb?x=%2F\nn\n-5\n") + emptyDigest},
      {"GET", "[2001:DB8::1]:443", "/", "n", 0, "",
       std::string("vesk-dpop-v1\nGET\n2001:db8::1\n/\nn\n0\n") + emptyDigest},
      {"GET", "[2001:db8::1]", "/", "n", 0, "", std::string("vesk-dpop-v1\nGET\n2001:db8::1\n/\nn\n0\n") + emptyDigest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(c.method, c.host, c.pathQuery, c.nonce, c.seconds, c.body), c.expected) << c.host;
  }
}

TEST(DPoPTests, ABodyChangesOnlyTheLastLine) {
  const std::string withBody = canonical("POST", "h", "/p", "n", 1, R"({"a":1})");
  const std::string empty = canonical("POST", "h", "/p", "n", 1, "");
  // Cutting both texts at their last line feed leaves the first six lines, which must be equal.
  EXPECT_EQ(withBody.substr(0, withBody.rfind('\n')), empty.substr(0, empty.rfind('\n')));
  EXPECT_NE(withBody, empty);
  EXPECT_EQ(empty.substr(empty.rfind('\n') + 1), emptyDigest);
}

TEST(DPoPTests, CanonicalHostDropsPortAndBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"API.VESK.EXAMPLE", "api.vesk.example"},
      {"api.vesk.example:8443", "api.vesk.example"},
      {"[::1]", "::1"},
      {"[::1]:8443", "::1"},
      {"[FE80::A]:80", "fe80::a"},
      {"127.0.0.1:80", "127.0.0.1"},
      {"", ""},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(DPoP::canonicalHost(host), expected) << host;
  // An empty query adds no question mark.
  EXPECT_EQ(DPoP::pathWithQuery("/a", ""), "/a");
  EXPECT_EQ(DPoP::pathWithQuery("/a", "b=1"), "/a?b=1");
}

TEST(DPoPTests, NonASCIIMethodOrHostIsRefusedBeforeSigning) {
  testing::SoftwareDeviceKey key;
  try {
    DPoP::sign(key, "G\xC3\x89T", "api.vesk.example", "/", "n", 1, {});
    FAIL() << "signed a non-ASCII method";
  } catch (const DPoP::CanonicalizationError& e) {
    EXPECT_EQ(e, DPoP::CanonicalizationError::nonASCIIMethod("G\xC3\x89T"));
    // Searching backwards from position 0 can succeed only at the very start, so this is a test
    // for a prefix. The rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("DPoP: non-ASCII HTTP method \"G\xC3\x89T\"", 0), 0u) << e.what();
  }
  try {
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the "c" of "cher" would become part of the escape.
    DPoP::sign(key, "GET", "b\xC3\xBC" "cher.example", "/", "n", 1, {});
    FAIL() << "signed a non-ASCII host";
  } catch (const DPoP::CanonicalizationError& e) {
    EXPECT_EQ(e.kind(), DPoP::CanonicalizationError::Kind::nonASCIIHost);
    EXPECT_EQ(std::string(e.what()).rfind("DPoP: non-ASCII host \"b\xC3\xBC" "cher.example\"", 0), 0u) << e.what();
  }
  EXPECT_THROW(DPoP::buildCanonical("GET", "h\x80", "/", "", 0, {}), DPoP::CanonicalizationError);
  // The text is built before the key is used, so a method or host that cannot be put into it costs
  // no signature.
  EXPECT_EQ(key.signCount(), 0);
}

TEST(DPoPTests, SignatureVerifiesUnderOpenSSLWithTheDevicePublicKey) {
  testing::SoftwareDeviceKey key;
  const Bytes body = platform::bytes(R"({"node_id":"fra-1"})");
  const DPoP::Headers headers = DPoP::sign(key, "POST", "api.vesk.example", "/v1/vpn/connect", "n0nce", 1788220800, body);
  EXPECT_EQ(headers.nonce, "n0nce");
  EXPECT_EQ(headers.timestamp, "1788220800");

  const auto der = Base64URL::decodeNoPad(headers.signatureBase64URL);
  // An assertion that ends the test, since the decoded value is dereferenced below.
  ASSERT_TRUE(der);
  EXPECT_EQ(headers.signatureBase64URL.find_first_of("+/="), std::string::npos);
  // The signature is checked against a text built anew from the same arguments, as a server would
  // have to do it from the request it receives.
  const Bytes signedText = DPoP::buildCanonical("POST", "api.vesk.example", "/v1/vpn/connect", "n0nce", 1788220800, body);
  EXPECT_TRUE(opensslVerifies(key.publicKey(), *der, signedText));

  // One second more in the timestamp, with all else equal, must be enough to make the signature
  // invalid.
  const Bytes otherText = DPoP::buildCanonical("POST", "api.vesk.example", "/v1/vpn/connect", "n0nce", 1788220801, body);
  EXPECT_FALSE(opensslVerifies(key.publicKey(), *der, otherText));
  // A newly made key must not verify it either, so the check does depend on the key.
  EXPECT_FALSE(opensslVerifies(testing::SoftwareDeviceKey().publicKey(), *der, signedText));

  const platform::HTTPHeaders fields = headers.headerFields();
  // The list is compared as a whole, so the order and the spelling of the names count, and a
  // fourth field would fail.
  EXPECT_EQ(fields.fields(), (std::vector<platform::HTTPHeaders::Field>{
                                 {"X-Vesk-Signature", headers.signatureBase64URL},
                                 {"X-Vesk-Nonce", "n0nce"},
                                 {"X-Vesk-Timestamp", "1788220800"},
                             }));
}

// The signer, through a key that records the exact text it signs.
class DPoPRequestSignerTests : public ::testing::Test {
 protected:
  // The result of parse is dereferenced without a check, so the URLs given here must be ones that
  // it accepts.
  platform::HTTPRequest request(std::string_view url) { return platform::HTTPRequest(*platform::URL::parse(url)); }

  // Returns what the key was asked to sign and ignores the signed request. The key lives as long
  // as the fixture, so the fallback text appears only if it has not signed anything in this test
  // so far.
  std::string signedText(const platform::HTTPRequest& r, std::string_view nonce = "n") {
    DPoPRequestSigner::sign(r, key, nonce, 1788220800, origin);
    return key.lastCanonical().value_or("(nothing signed)");
  }

  // The nonce "n", the timestamp and the empty body repeat what signedText uses by default; a
  // change in one place needs the same change in the other.
  std::string lines(std::string_view method, std::string_view host, std::string_view pathQuery) {
    return "vesk-dpop-v1\n" + std::string(method) + "\n" + std::string(host) + "\n" + std::string(pathQuery) +
           "\nn\n1788220800\n" + emptyDigest;
  }

  testing::SoftwareDeviceKey key;
  // Not constant, because the IPv6 test puts another origin in its place.
  ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", "api.vesk.example");
};

TEST_F(DPoPRequestSignerTests, PathAndQueryAreSignedExactlyAsTheyGoOnTheWire) {
  // A missing path is signed as "/", and a fragment or a question mark with nothing after it is
  // dropped. The rest stays as written: escapes are not decoded, the letter case of "%e2" is kept
  // and the parameters are not sorted, since any such change would make the text differ from the
  // request line.
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.vesk.example/v1/me", "/v1/me"},
      {"https://api.vesk.example", "/"},
      {"https://api.vesk.example?x=1", "/?x=1"},
      {"https://api.vesk.example/v1/me?", "/v1/me"},
      {"https://api.vesk.example/v1/me#top", "/v1/me"},
      {"https://api.vesk.example/v1/me/devices/a%2Fb%20c", "/v1/me/devices/a%2Fb%20c"},
      {"https://api.vesk.example/v1/support?q=a%20b&page=2&a=%2F", "/v1/support?q=a%20b&page=2&a=%2F"},
      {"https://api.vesk.example/v1/x?b=2&a=1", "/v1/x?b=2&a=1"},
      {"https://api.vesk.example/%7Euser/%e2%82%ac", "/%7Euser/%e2%82%ac"},
  };
  for (const auto& [url, pathQuery] : cases) {
    EXPECT_EQ(signedText(request(url)), lines("GET", "api.vesk.example", pathQuery)) << url;
  }
}

TEST_F(DPoPRequestSignerTests, HostLineIsTheSameWithAndWithoutPortOrLetterCase) {
  // The origin was given without a port, yet the URL with 8443 is accepted, and the port does not
  // show in the signed text.
  for (const char* url : {"https://api.vesk.example/x", "https://api.vesk.example:8443/x",
                          "https://API.VESK.EXAMPLE:443/x", "HTTPS://Api.Vesk.Example/x"}) {
    EXPECT_EQ(signedText(request(url)), lines("GET", "api.vesk.example", "/x")) << url;
  }
  // From here on the origin is the IPv6 address without brackets, which has to match the bracketed
  // form in the URLs.
  origin = ControlPlaneOrigin::development("https", "2001:db8::1");
  for (const char* url : {"https://[2001:db8::1]/x", "https://[2001:DB8::1]:8443/x"}) {
    EXPECT_EQ(signedText(request(url)), lines("GET", "2001:db8::1", "/x")) << url;
  }
}

TEST_F(DPoPRequestSignerTests, SignedCopyCarriesTheHeadersAndKeepsEverythingElse) {
  platform::HTTPRequest original = request("https://api.vesk.example/v1/vpn/connect");
  original.method = "post";
  original.body = platform::bytes(R"({"node_id":"fra-1"})");
  original.headers.set("Authorization", "Bearer t");
  // Old values under names in other letter case must be replaced and not joined by new ones. With
  // Authorization and the three signature headers the count below is 4; had the two old ones
  // stayed beside the new, it would be 6.
  original.headers.set("x-vesk-nonce", "stale");
  original.headers.set("X-VESK-SIGNATURE", "stale");

  const platform::HTTPRequest signedRequest = DPoPRequestSigner::sign(original, key, "n0nce", 1788220800, origin);
  EXPECT_EQ(signedRequest.method, "post");
  EXPECT_EQ(signedRequest.body, original.body);
  EXPECT_EQ(signedRequest.url, original.url);
  EXPECT_EQ(signedRequest.timeout, original.timeout);
  EXPECT_EQ(signedRequest.headers.value("Authorization"), "Bearer t");
  EXPECT_EQ(signedRequest.headers.value("X-Vesk-Nonce"), "n0nce");
  EXPECT_EQ(signedRequest.headers.value("X-Vesk-Timestamp"), "1788220800");
  EXPECT_EQ(signedRequest.headers.fields().size(), 4u);

  const std::string text = key.lastCanonical().value();
  // The first line feed followed by a slash stands right before the path, so this takes the first
  // three lines. The method is in capitals here although the request itself keeps "post".
  EXPECT_EQ(text.substr(0, text.find("\n/")), "vesk-dpop-v1\nPOST\napi.vesk.example");
  EXPECT_EQ(text, platform::string(DPoP::buildCanonical("POST", "api.vesk.example", "/v1/vpn/connect", "n0nce",
                                                        1788220800, *original.body)));
  const auto der = Base64URL::decodeNoPad(*signedRequest.headers.value("X-Vesk-Signature"));
  ASSERT_TRUE(der);
  EXPECT_TRUE(opensslVerifies(key.publicKey(), *der, platform::bytes(text)));
}

TEST_F(DPoPRequestSignerTests, AnEmptyMethodSignsAsGetAndAnEmptyBodyAsNone) {
  platform::HTTPRequest r = request("https://api.vesk.example/x");
  r.method = "";
  // A body that is present but has no bytes must give the same digest as no body at all.
  r.body = Bytes{};
  EXPECT_EQ(signedText(r), lines("GET", "api.vesk.example", "/x"));
}

TEST_F(DPoPRequestSignerTests, RequestsOffTheOriginAreRefusedAndNothingIsSigned) {
  // A request made without a URL, to reach the check that comes before the one for the host.
  platform::HTTPRequest noURL;
  EXPECT_THROW(DPoPRequestSigner::sign(noURL, key, "n", 1, origin), DPoPRequestSigner::SigningError);
  try {
    DPoPRequestSigner::sign(noURL, key, "n", 1, origin);
  } catch (const DPoPRequestSigner::SigningError& e) {
    EXPECT_EQ(e, DPoPRequestSigner::SigningError::missingURL());
  }
  try {
    // A file URL has no host. That is reported as such, although its scheme would not fit the
    // origin either.
    DPoPRequestSigner::sign(request("file:///etc/passwd"), key, "n", 1, origin);
    FAIL();
  } catch (const DPoPRequestSigner::SigningError& e) {
    EXPECT_EQ(e, DPoPRequestSigner::SigningError::missingHost());
  }
  // Each URL differs from the origin in one part, and the error names the part that was refused.
  const std::pair<const char*, ControlPlaneOrigin::ValidationError> refused[] = {
      {"http://api.vesk.example/x", ControlPlaneOrigin::ValidationError::schemeNotPermitted("http")},
      {"https://evil.example/x", ControlPlaneOrigin::ValidationError::hostNotPermitted("evil.example")},
  };
  for (const auto& [url, expected] : refused) {
    try {
      DPoPRequestSigner::sign(request(url), key, "n", 1, origin);
      // Records the failure without leaving the loop, so that the other URL is still tried.
      ADD_FAILURE() << url;
    } catch (const ControlPlaneOrigin::ValidationError& e) {
      EXPECT_EQ(e, expected);
    }
  }
  // One count for all the attempts above: none of them got as far as the key.
  EXPECT_EQ(key.signCount(), 0);
}

TEST_F(DPoPRequestSignerTests, TheKeysOwnErrorPassesThrough) {
  // A type declared inside the test, which the signer cannot know, so it can arrive here only if
  // it is passed on unchanged.
  struct KeyMissing : std::runtime_error {
    KeyMissing() : std::runtime_error("notProvisioned") {}
  };
  // Both operations throw the same error, so the result does not depend on which of them the
  // signer calls first.
  struct MissingKey final : DeviceKey {
    Bytes publicKey() const override { throw KeyMissing(); }
    Bytes sign(ByteView) const override { throw KeyMissing(); }
    bool exists() const override { return false; }
  } missing;
  EXPECT_THROW(DPoPRequestSigner::sign(request("https://api.vesk.example/x"), missing, "n", 1, origin), KeyMissing);
}

}  // namespace
}  // namespace vesk
