/*
 * Checks two values derived from a REALITY connect block: the server's X25519 key, decoded from
 * text, and the fingerprint name to use. A bad key yields no value, whereas an unknown fingerprint
 * falls back to a default. Two small builders vary one field and hold the others fixed.
 */
#include "VeskKit/tunnel_config/wire/RealityConnectBlock.hpp"

#include <gtest/gtest.h>

#include "platform/net/Base64.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk {
namespace {

RealityConnectBlock withKey(std::string key) {
  return RealityConnectBlock(443, "a.example", std::move(key), testing::realityUUID, std::nullopt, std::nullopt);
}

RealityConnectBlock withFingerprint(std::optional<std::string> fingerprint) {
  return RealityConnectBlock(443, "a.example", "K", "U", std::move(fingerprint), std::nullopt);
}

TEST(RealityConnectBlockTests, ServerKeyIsUnpaddedBase64URLOfExactly32Bytes) {
  const platform::Bytes key = testing::keyBytes(0xe0);  // its text holds "-" and "_"
  const std::string url = platform::base64::encodeURLNoPad(key);
  // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters. Standard base64
  // adds one "=" to reach 44.
  ASSERT_EQ(url.size(), 43u);
  // Without one of these characters both alphabets would give the same text, and the standard
  // alphabet case below would prove nothing.
  ASSERT_NE(url.find_first_of("-_"), std::string::npos);
  const std::string standard = platform::base64::encode(key);
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {url, true},
      {url + "=", false},                                     // the same key padded
      {standard, false},                                      // standard alphabet, padded
      {standard.substr(0, 43), false},                        // standard alphabet: "+" and "/"
      {url.substr(0, 41), false},                             // 41 is 1 modulo 4
      {url.substr(0, 42), false},                             // 31 bytes
      {platform::base64::encodeURLNoPad(platform::Bytes(33, 9)), false},
      {"", false},
      {url.substr(0, 20) + " " + url.substr(21), false},
  };
  for (const Case& c : cases) {
    // The pointer difference gives the row's index, which identifies a failing case.
    EXPECT_EQ(withKey(c.text).x25519PublicKey().has_value(), c.accepted) << "case " << (&c - cases);
  }
  EXPECT_EQ(withKey(url).x25519PublicKey(), key);
}

// Names match exactly, so "Firefox" and "chrome " both become chrome, as do an empty and an absent
// name.
TEST(RealityConnectBlockTests, EffectiveFingerprintIsAKnownNameOrChrome) {
  for (const char* known : {"chrome", "firefox", "safari", "ios", "android", "edge", "randomized"}) {
    EXPECT_EQ(withFingerprint(known).effectiveFingerprint(), known);
  }
  for (const std::optional<std::string>& other :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("Firefox"),
        std::optional<std::string>("opera"), std::optional<std::string>("chrome ")}) {
    EXPECT_EQ(withFingerprint(other).effectiveFingerprint(), "chrome") << other.value_or("(none)");
  }
  // Together with the seven names above, the count catches a name added without a test.
  EXPECT_EQ(RealityConnectBlock::knownFingerprints().size(), 7u);
}

}  // namespace
}  // namespace vesk
