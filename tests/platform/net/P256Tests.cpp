#include "platform/net/P256.hpp"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"
#include "tests/support/Hex.hpp"

namespace vesk::platform {
namespace {

using testing::fromHex;

// Verifies the way a server holding only the public point would: the point
// wrapped in a SubjectPublicKeyInfo, read and checked by OpenSSL alone.
bool opensslVerifies(const std::array<std::uint8_t, 65>& point, ByteView der, ByteView message) {
  Bytes spki = fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200");
  spki.insert(spki.end(), point.begin(), point.end());
  const unsigned char* cursor = spki.data();
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size())),
                                                     EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
  return EVP_DigestVerify(context.get(), der.data(), der.size(), message.data(), message.size()) == 1;
}

TEST(P256Tests, SignatureIsDERAndVerifiesUnderOpenSSLWithThePublicPoint) {
  const P256SigningKey key = P256SigningKey::generate();
  const Bytes message = bytes("vesk-dpop-v1\nGET\napi.vesk.example\n/v1/me\n\n1788220800\n");
  const Bytes der = key.signature(message);
  ASSERT_GE(der.size(), 8u);
  EXPECT_LE(der.size(), 72u);
  EXPECT_EQ(der[0], 0x30);

  const auto point = key.publicKey().x963Representation();
  EXPECT_EQ(point[0], 0x04);
  EXPECT_TRUE(opensslVerifies(point, der, message));
  EXPECT_TRUE(key.publicKey().isValidSignature(der, message));

  Bytes tampered = message;
  tampered.back() ^= 1;
  EXPECT_FALSE(opensslVerifies(point, der, tampered));
  EXPECT_FALSE(key.publicKey().isValidSignature(der, tampered));
  EXPECT_FALSE(P256SigningKey::generate().publicKey().isValidSignature(der, message));
  EXPECT_FALSE(key.publicKey().isValidSignature(Bytes{0x30, 0x00}, message));
}

// Signing contexts are kept between signatures: each signature must still
// cover its own message alone, whatever was signed before it, on this
// thread or on others with a copy of the key.
TEST(P256Tests, SuccessiveAndConcurrentSignaturesEachCoverTheirOwnMessage) {
  const P256SigningKey key = P256SigningKey::generate();
  const auto point = key.publicKey().x963Representation();
  const std::vector<Bytes> messages = {bytes("a longer message signed first"), Bytes{}, bytes("b"),
                                       Bytes(100000, 0x5a)};
  for (const Bytes& message : messages) {
    EXPECT_TRUE(opensslVerifies(point, key.signature(message), message)) << message.size();
  }

  constexpr int threads = 4;
  std::latch start(threads);
  std::vector<std::vector<Bytes>> signatures(threads);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&, i, copy = key] {
      start.arrive_and_wait();
      for (const Bytes& message : messages) signatures[i].push_back(copy.signature(message));
    });
  }
  for (auto& worker : workers) worker.join();
  for (const auto& signed_ : signatures) {
    for (std::size_t m = 0; m < messages.size(); ++m) EXPECT_TRUE(opensslVerifies(point, signed_[m], messages[m]));
  }
}

TEST(P256Tests, CompressedPointCarriesXAndTheParityOfY) {
  for (int i = 0; i < 8; ++i) {
    const P256PublicKey publicKey = P256SigningKey::generate().publicKey();
    const auto point = publicKey.x963Representation();
    const auto compressed = publicKey.compressedRepresentation();
    EXPECT_EQ(compressed[0], (point[64] & 1) ? 0x03 : 0x02);
    EXPECT_TRUE(std::equal(compressed.begin() + 1, compressed.end(), point.begin() + 1, point.begin() + 33));

    const auto fromCompressed = P256PublicKey::fromCompressed(compressed);
    ASSERT_TRUE(fromCompressed);
    EXPECT_EQ(fromCompressed->x963Representation(), point);
    const auto fromX963 = P256PublicKey::fromX963(point);
    ASSERT_TRUE(fromX963);
    EXPECT_EQ(fromX963->compressedRepresentation(), compressed);
  }
}

TEST(P256Tests, PointImportRefusesOtherFormsAndPointsOffTheCurve) {
  const auto point = P256SigningKey::generate().publicKey().x963Representation();
  const auto compressed = P256SigningKey::generate().publicKey().compressedRepresentation();

  Bytes offCurve(point.begin(), point.end());
  offCurve[64] ^= 1;
  EXPECT_FALSE(P256PublicKey::fromX963(offCurve));
  EXPECT_FALSE(P256PublicKey::fromX963(ByteView(point).first(64)));
  EXPECT_FALSE(P256PublicKey::fromX963(compressed));
  Bytes wrongPrefix(point.begin(), point.end());
  wrongPrefix[0] = 0x06;  // the hybrid form
  EXPECT_FALSE(P256PublicKey::fromX963(wrongPrefix));

  EXPECT_FALSE(P256PublicKey::fromCompressed(point));
  Bytes badPrefix(compressed.begin(), compressed.end());
  badPrefix[0] = 0x04;
  EXPECT_FALSE(P256PublicKey::fromCompressed(badPrefix));
  // An x beyond the field's prime is no coordinate at all.
  Bytes tooLarge(33, 0xff);
  tooLarge[0] = 0x02;
  EXPECT_FALSE(P256PublicKey::fromCompressed(tooLarge));
}

TEST(P256Tests, PKCS8RoundTripKeepsTheKey) {
  const P256SigningKey key = P256SigningKey::generate();
  const SecureBytes der = key.pkcs8DER();
  EXPECT_EQ(der.data()[0], 0x30);

  const auto restored = P256SigningKey::fromPKCS8DER(der.view());
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->publicKey().x963Representation(), key.publicKey().x963Representation());
  EXPECT_EQ(restored->pkcs8DER(), der);
  const Bytes message = bytes("m");
  EXPECT_TRUE(key.publicKey().isValidSignature(restored->signature(message), message));
}

TEST(P256Tests, PKCS8ImportRefusesOtherKeysAndDamagedBytes) {
  const SecureBytes der = P256SigningKey::generate().pkcs8DER();

  Bytes trailing(der.view().begin(), der.view().end());
  trailing.push_back(0);
  EXPECT_FALSE(P256SigningKey::fromPKCS8DER(trailing));
  EXPECT_FALSE(P256SigningKey::fromPKCS8DER(der.view().first(der.size() - 1)));
  EXPECT_FALSE(P256SigningKey::fromPKCS8DER(Bytes{}));
  EXPECT_FALSE(P256SigningKey::fromPKCS8DER(bytes("not a key")));

  // A P-384 key and an Ed25519 key, each a valid PKCS#8 document.
  for (const char* kind : {"P-384", "ED25519"}) {
    EVP_PKEY* other = std::string_view(kind) == "P-384" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384")
                                                        : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(other, nullptr);
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(other);
    unsigned char* out = nullptr;
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &out);
    ASSERT_GT(length, 0);
    EXPECT_FALSE(P256SigningKey::fromPKCS8DER(ByteView(out, static_cast<std::size_t>(length)))) << kind;
    OPENSSL_free(out);
    PKCS8_PRIV_KEY_INFO_free(info);
    EVP_PKEY_free(other);
  }
}

TEST(P256Tests, RawSignatureIsRThenSPaddedTo32Bytes) {
  const P256SigningKey key = P256SigningKey::generate();
  for (int i = 0; i < 16; ++i) {
    const Bytes message = bytes("message " + std::to_string(i));
    const Bytes der = key.signature(message);
    const auto raw = ecdsaP256RawSignature(der);
    ASSERT_TRUE(raw);

    // Re-encode r and s with OpenSSL and compare with the signature.
    ECDSA_SIG* signature = ECDSA_SIG_new();
    ECDSA_SIG_set0(signature, BN_bin2bn(raw->data(), 32, nullptr), BN_bin2bn(raw->data() + 32, 32, nullptr));
    unsigned char* out = nullptr;
    const int length = i2d_ECDSA_SIG(signature, &out);
    EXPECT_EQ(Bytes(out, out + length), der);
    OPENSSL_free(out);
    ECDSA_SIG_free(signature);
  }
}

TEST(P256Tests, RawSignatureRefusesWhatIsNotOneSignature) {
  // SEQUENCE { INTEGER 1, INTEGER 2 } gives r = 1, s = 2, left-padded.
  const auto small = ecdsaP256RawSignature(Bytes{0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02});
  ASSERT_TRUE(small);
  EXPECT_EQ((*small)[31], 1);
  EXPECT_EQ((*small)[63], 2);
  EXPECT_EQ(std::count((*small).begin(), (*small).end(), 0), 62);

  Bytes tooLong = {0x30, 0x26, 0x02, 0x21, 0x01};  // r of 33 bytes, the first not zero
  tooLong.insert(tooLong.end(), 32, 0x11);
  tooLong.insert(tooLong.end(), {0x02, 0x01, 0x01});
  const Bytes trailing = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02, 0x00};
  const Bytes negative = {0x30, 0x06, 0x02, 0x01, 0x81, 0x02, 0x01, 0x02};
  for (const Bytes& der : {tooLong, trailing, negative, Bytes{}, Bytes{0x30, 0x00}}) {
    EXPECT_FALSE(ecdsaP256RawSignature(der)) << hexString(der);
  }
}

}  // namespace
}  // namespace vesk::platform
