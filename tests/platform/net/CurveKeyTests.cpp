#include <gtest/gtest.h>

#include <string>

#include "platform/net/Ed25519.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SecureBytes.hpp"
#include "platform/net/SecureRandom.hpp"
#include "platform/net/X25519.hpp"
#include "tests/support/Hex.hpp"

namespace vesk::platform {
namespace {

using testing::fromHex;

// RFC 8032, section 7.1, tests 1 and 2.
TEST(Ed25519Tests, RFC8032VectorsVerifyAndAnyChangeFails) {
  const struct {
    const char* key;
    const char* message;
    const char* signature;
  } cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    const auto key = Ed25519PublicKey::fromRaw(fromHex(c.key));
    ASSERT_TRUE(key);
    EXPECT_EQ(hexString(key->rawRepresentation()), c.key);
    const Bytes message = fromHex(c.message);
    const Bytes signature = fromHex(c.signature);
    EXPECT_TRUE(key->isValidSignature(signature, message));

    Bytes badSignature = signature;
    badSignature[10] ^= 0x40;
    EXPECT_FALSE(key->isValidSignature(badSignature, message));
    Bytes longerMessage = message;
    longerMessage.push_back(0);
    EXPECT_FALSE(key->isValidSignature(signature, longerMessage));
    EXPECT_FALSE(key->isValidSignature(ByteView(signature).first(63), message));
    Bytes padded = signature;
    padded.push_back(0);
    EXPECT_FALSE(key->isValidSignature(padded, message));
  }
}

TEST(Ed25519Tests, KeyMustBe32Bytes) {
  EXPECT_FALSE(Ed25519PublicKey::fromRaw(Bytes(31, 1)));
  EXPECT_FALSE(Ed25519PublicKey::fromRaw(Bytes(33, 1)));
  EXPECT_FALSE(Ed25519PublicKey::fromRaw(Bytes{}));
}

// RFC 7748, section 6.1: Alice's and Bob's key pairs.
TEST(X25519Tests, PublicKeyFromRawPrivateKeyMatchesRFC7748) {
  const struct {
    const char* privateKey;
    const char* publicKey;
  } cases[] = {
      {"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
  };
  for (const auto& c : cases) {
    const auto key = X25519PrivateKey::fromRaw(fromHex(c.privateKey));
    ASSERT_TRUE(key);
    EXPECT_EQ(hexString(key->publicKey()), c.publicKey);
    // The raw form is kept as given, unclamped.
    EXPECT_EQ(hexString(key->rawRepresentation().view()), c.privateKey);
  }
  EXPECT_FALSE(X25519PrivateKey::fromRaw(Bytes(31, 1)));
  EXPECT_FALSE(X25519PrivateKey::fromRaw(Bytes(33, 1)));
}

TEST(X25519Tests, GeneratedKeysAreFreshAndRoundTripThroughTheirRawForm) {
  const X25519PrivateKey a = X25519PrivateKey::generate();
  const X25519PrivateKey b = X25519PrivateKey::generate();
  EXPECT_NE(a.publicKey(), b.publicKey());
  const auto restored = X25519PrivateKey::fromRaw(a.rawRepresentation().view());
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->publicKey(), a.publicKey());
}

TEST(SecureRandomTests, FillsEveryByteWithFreshValues) {
  const auto first = SecureRandom::bytes(64);
  const auto second = SecureRandom::bytes(64);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 64u);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(SecureRandom::bytes(0), Bytes{});
}

TEST(SecureBytesTests, CopiesAreIndependentAndEqualityComparesContent) {
  SecureBytes a(Bytes{1, 2, 3});
  SecureBytes copy = a;
  EXPECT_EQ(copy, a);
  copy.mutableView()[0] = 9;
  EXPECT_NE(copy, a);
  EXPECT_NE(SecureBytes(Bytes{1, 2}), a);

  SecureBytes moved = std::move(a);
  EXPECT_EQ(moved, SecureBytes(Bytes{1, 2, 3}));
  copy = moved;
  EXPECT_EQ(copy, moved);

  Bytes buffer = {1, 2, 3};
  wipe(buffer);
  EXPECT_EQ(buffer, (Bytes{0, 0, 0}));
}

}  // namespace
}  // namespace vesk::platform
