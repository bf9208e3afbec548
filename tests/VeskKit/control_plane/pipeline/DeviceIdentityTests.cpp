/*
 * Tests how the device key is named, written as hex for the server and proved to be in the
 * device's possession during pairing. The public key must be a 33-byte compressed point before it
 * becomes hex, and that hex then goes into a four-line text which the key signs. Most cases use
 * made-up bytes; the proof at the end uses a real software key and is verified with its public
 * half. Client nonces are checked for shape and for repeats.
 */
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/net/Base64.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"

namespace vesk {
namespace {

using EncodingError = DeviceIdentity::EncodingError;

// Filler with a chosen length and first byte, the two things that the errors below tell apart. The
// guard on the size allows an empty key.
platform::Bytes point(std::size_t size, std::uint8_t first) {
  platform::Bytes bytes(size, 0xab);
  if (size > 0) bytes[0] = first;
  return bytes;
}

TEST(DeviceIdentityTests, KeychainNames) {
  EXPECT_EQ(DeviceIdentity::keychainTag, "app.vesk.devicekey.v1");
  EXPECT_EQ(DeviceIdentity::keychainAccessGroup(), "K3PQ8W2ZRN.app.vesk");
  // The key is made without a keychain, which is enough as long as only its tag and access group
  // are read.
  const auto key = DeviceIdentity::secureEnclaveKey(nullptr);
  EXPECT_EQ(key.tag(), platform::bytes("app.vesk.devicekey.v1"));
  EXPECT_EQ(key.accessGroup(), "K3PQ8W2ZRN.app.vesk");
}

TEST(DeviceIdentityTests, WireHexOfACompressedPoint) {
  platform::Bytes key = point(33, 0x03);
  // A byte below 0x10 shows that its leading zero is kept: it must appear as "0f", or the text
  // would be shorter than 66 characters.
  key[1] = 0x0f;
  const auto hex = DeviceIdentity::wireHex(key);
  EXPECT_EQ(hex.size(), 66u);
  EXPECT_EQ(hex.substr(0, 4), "030f");
  std::string rest;
  for (int i = 0; i < 31; ++i) rest += "ab";
  EXPECT_EQ(hex.substr(4), rest);
  EXPECT_EQ(DeviceIdentity::wireHex(point(33, 0x02)).substr(0, 2), "02");
}

TEST(DeviceIdentityTests, WireHexRefusesWhatIsNoCompressedPoint) {
  const std::string head = "device public key must be 33 bytes (SEC1 compressed P-256), got ";
  // The length is checked before the first byte: 65 bytes starting with 0x04 are reported as a
  // wrong length, and 0x04 matters only at 33 bytes. The lengths 64 and 65 get a hint about the
  // likely mix-up, while 32 and 0 get just the number.
  const std::vector<std::tuple<platform::Bytes, EncodingError, std::string>> cases = {
      {point(65, 0x04), EncodingError::wrongLength(65),
       head + "65 \u2014 that is the UNCOMPRESSED X9.63 form from SecKeyCopyExternalRepresentation; convert via "
              "P256.Signing.PublicKey(x963Representation:).compressedRepresentation"},
      {point(64, 0x01), EncodingError::wrongLength(64),
       head + "64 \u2014 that is CryptoKit's rawRepresentation (the r\u2016s coordinate pair); use "
              "compressedRepresentation"},
      {point(32, 0x02), EncodingError::wrongLength(32), head + "32"},
      {{}, EncodingError::wrongLength(0), head + "0"},
      {point(33, 0x04), EncodingError::notACompressedPoint(4),
       "device public key must begin 0x02 or 0x03 (SEC1 compressed), got 0x04"},
      {point(33, 0xab), EncodingError::notACompressedPoint(0xab),
       "device public key must begin 0x02 or 0x03 (SEC1 compressed), got 0xAB"},
  };
  for (const auto& [bytes, error, description] : cases) {
    try {
      DeviceIdentity::wireHex(bytes);
      ADD_FAILURE() << description;
    } catch (const EncodingError& e) {
      EXPECT_EQ(e, error);
      EXPECT_EQ(e.what(), description);
    }
  }
}

TEST(DeviceIdentityTests, ClientNoncesAre22URLSafeCharactersOf16FreshBytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto nonce = DeviceIdentity::makeClientNonce();
    // Sixteen bytes are 128 bits; at 6 bits a character, 21 characters hold 126 and a 22nd holds
    // the last two, with no padding.
    EXPECT_EQ(nonce.size(), 22u);
    EXPECT_EQ(nonce.find_first_of("+/="), std::string::npos) << nonce;
    const auto decoded = platform::base64::decodeURLNoPad(nonce);
    ASSERT_TRUE(decoded) << nonce;
    EXPECT_EQ(decoded->size(), 16u);
    seen.insert(nonce);
  }
  // A set drops duplicates, so 64 entries after 64 rounds mean that no nonce came twice.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(DeviceIdentityTests, PossessionTextIsFourLinesWithoutAFinalLineFeed) {
  EXPECT_EQ(platform::string(DeviceIdentity::pairingPossessionCanonical("02abcd", "ecdsa-p256", "nonce_-22")),
            "vesk-pairing-pop-v1\n02abcd\necdsa-p256\nnonce_-22");
}

TEST(DeviceIdentityTests, PossessionProofIsTheKeysSignatureInLowerCaseHex) {
  const testing::SoftwareDeviceKey key;
  const auto pubkeyHex = DeviceIdentity::wireHex(key.publicKey());
  const auto proof = DeviceIdentity::pairingPossessionProofHex(key, pubkeyHex, "ecdsa-p256", "client-nonce");
  // The public key enters the signed text as its hex characters and not as raw bytes.
  EXPECT_EQ(key.lastCanonical(), "vesk-pairing-pop-v1\n" + pubkeyHex + "\necdsa-p256\nclient-nonce");
  EXPECT_EQ(proof.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The loop below takes two digits at a time, so an odd length must end the test first.
  ASSERT_EQ(proof.size() % 2, 0u);
  platform::Bytes der;
  for (std::size_t i = 0; i < proof.size(); i += 2) {
    // Reads each pair in base 16, so "30" becomes the byte 48.
    der.push_back(static_cast<std::uint8_t>(std::stoi(proof.substr(i, 2), nullptr, 16)));
  }
  EXPECT_TRUE(platform::P256PublicKey::fromCompressed(key.publicKey())
                  ->isValidSignature(der, DeviceIdentity::pairingPossessionCanonical(pubkeyHex, "ecdsa-p256",
                                                                                     "client-nonce")));
}

}  // namespace
}  // namespace vesk
