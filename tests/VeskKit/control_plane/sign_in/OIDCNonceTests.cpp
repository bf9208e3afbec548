#include "VeskKit/control_plane/sign_in/OIDCNonce.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/sign_in/SecureRandomBytes.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk {
namespace {

using NonceError = OIDCNonce::Error;

TEST(OIDCNonceTests, FreshNonceDigestIsTakenOverTheRawBytes) {
  const OIDCNonce::Nonce nonce = OIDCNonce::make();
  EXPECT_EQ(nonce.raw.size(), 43u);
  EXPECT_EQ(nonce.digest.size(), 43u);
  EXPECT_EQ(OIDCNonce::digest(nonce.raw), nonce.digest);
  // Not the digest of the text: a server hashing what it was sent would
  // compute this one and find it differs.
  EXPECT_NE(Base64URL::encodeNoPad(platform::SHA256::hash(platform::asBytes(nonce.raw))), nonce.digest);
  EXPECT_NE(OIDCNonce::make(), nonce);
}

TEST(OIDCNonceTests, DigestOfRawText) {
  // 00 01 ... 0f: 16 bytes; its first 20 characters hold only 15.
  const std::string sixteen = "vkXLJgW_Nr695oSEGijw_UPGmFCj3OX-26aZKO46iZE";
  const struct {
    std::string raw;
    std::variant<std::string, NonceError> result;
  } cases[] = {
      {"AAECAwQFBgcICQoLDA0ODw", sixteen},
      {"AAECAwQFBgcICQoLDA0ODw==", sixteen},
      {"AAECAwQFBgcICQoLDA0O", NonceError::tooShort()},
      {"", NonceError::tooShort()},
      {"AAECAwQFBgcICQoLDA0ODw$", NonceError::notBase64URL()},
      {"AAECAwQFBgcICQoLDA0ODw A", NonceError::notBase64URL()},
      {"AAECAwQFBgcICQoLDA0ODwAAA", NonceError::notBase64URL()},
      {"AAECAwQFBg=cICQoLDA0ODw", NonceError::notBase64URL()},
  };
  for (const auto& c : cases) {
    std::variant<std::string, NonceError> got;
    try {
      got = OIDCNonce::digest(c.raw);
    } catch (const NonceError& error) {
      got = error;
    }
    EXPECT_EQ(got, c.result) << c.raw;
  }
}

TEST(OIDCNonceTests, StandardAlphabetReadsLikeTheURLAlphabet) {
  const platform::Bytes bytes = {0xfb, 0xff, 0xbf, 0xfe, 0x01, 0x02, 0x03, 0x04, 0x05,
                                 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0xff};
  const std::string url = OIDCNonce::base64url(bytes);
  EXPECT_EQ(url, Base64URL::encodeNoPad(bytes));
  std::string standard = url;
  std::replace(standard.begin(), standard.end(), '-', '+');
  std::replace(standard.begin(), standard.end(), '_', '/');
  ASSERT_NE(standard, url);
  EXPECT_EQ(OIDCNonce::base64urlDecode(url), bytes);
  EXPECT_EQ(OIDCNonce::base64urlDecode(standard), bytes);
  EXPECT_EQ(OIDCNonce::digest(standard), OIDCNonce::digest(url));
}

TEST(SecureRandomBytesTests, CountAndFallback) {
  EXPECT_TRUE(secureRandomBytes(0).empty());
  EXPECT_EQ(secureRandomBytes(33).size(), 33u);

  // A generator that fails after scribbling a pattern: the bytes handed out
  // are fresh ones, not its pattern and not zeros.
  const auto failing = [](std::span<std::uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xaa});
    return false;
  };
  const platform::Bytes fallback = secureRandomBytes(32, failing);
  ASSERT_EQ(fallback.size(), 32u);
  EXPECT_NE(fallback, platform::Bytes(32, 0xaa));
  EXPECT_NE(fallback, platform::Bytes(32, 0));
  EXPECT_NE(fallback, secureRandomBytes(32, failing));
}

}  // namespace
}  // namespace vesk
