#include "platform/net/P256.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/net/CryptoError.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk::platform {

namespace {

constexpr char groupName[] = "prime256v1";

std::shared_ptr<EVP_PKEY> own(EVP_PKEY* key) { return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free); }

struct MDContextDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MDContext = std::unique_ptr<EVP_MD_CTX, MDContextDeleter>;

struct PKeyContextDeleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextDeleter>;

struct BigNumDeleter {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
using BigNum = std::unique_ptr<BIGNUM, BigNumDeleter>;

struct PKCS8Deleter {
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using PKCS8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, PKCS8Deleter>;

struct SignatureDeleter {
  void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using Signature = std::unique_ptr<ECDSA_SIG, SignatureDeleter>;

bool isP256(EVP_PKEY* key) {
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) return false;
  char name[64] = {};
  std::size_t length = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length) != 1) return false;
  return std::strcmp(name, groupName) == 0;
}

}  // namespace

// OpenSSL decodes both SEC1 forms and refuses a point that is not on the
// curve.
std::optional<P256PublicKey> P256PublicKey::fromPoint(ByteView point) {
  PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1) throw CryptoError::fromOpenSSL("P-256 key import");
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(groupName), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(point.data()),
                                        point.size()),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1 || key == nullptr) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  return P256PublicKey(own(key));
}

std::optional<P256PublicKey> P256PublicKey::fromX963(ByteView bytes) {
  if (bytes.size() != 65 || bytes[0] != 0x04) return std::nullopt;
  return fromPoint(bytes);
}

std::optional<P256PublicKey> P256PublicKey::fromCompressed(ByteView bytes) {
  if (bytes.size() != 33 || (bytes[0] != 0x02 && bytes[0] != 0x03)) return std::nullopt;
  return fromPoint(bytes);
}

std::array<std::uint8_t, 65> P256PublicKey::x963Representation() const {
  // Read as coordinates: the encoded point a key object hands out follows the
  // form it was imported in.
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  const bool ok = EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1 &&
                  EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y) == 1;
  const BigNum ownedX(x);
  const BigNum ownedY(y);
  std::array<std::uint8_t, 65> out{};
  out[0] = 0x04;
  if (!ok || BN_bn2binpad(x, out.data() + 1, 32) != 32 || BN_bn2binpad(y, out.data() + 33, 32) != 32) {
    throw CryptoError::fromOpenSSL("P-256 public point");
  }
  return out;
}

std::array<std::uint8_t, 33> P256PublicKey::compressedRepresentation() const {
  const std::array<std::uint8_t, 65> point = x963Representation();
  std::array<std::uint8_t, 33> out{};
  out[0] = (point[64] & 1) ? 0x03 : 0x02;
  std::memcpy(out.data() + 1, point.data() + 1, 32);
  return out;
}

bool P256PublicKey::isValidSignature(ByteView derSignature, ByteView message) const {
  const MDContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1) {
    throw CryptoError::fromOpenSSL("P-256 verification");
  }
  const bool valid =
      EVP_DigestVerify(context.get(), derSignature.data(), derSignature.size(), message.data(), message.size()) == 1;
  clearOpenSSLErrors();
  return valid;
}

// A signature signs the message's SHA-256 digest with a context initialised
// for the key once and reused by later signatures. A context is in one
// thread's hands at a time: taken from the idle ones (or made) before
// signing and handed back after.
class P256SigningKey::Signers {
 public:
  using Signer = PKeyContext;

  Signer take(EVP_PKEY* key) {
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Signer signer = std::move(idle_.back());
        idle_.pop_back();
        return signer;
      }
    }
    Signer signer(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!signer || EVP_PKEY_sign_init(signer.get()) != 1 ||
        EVP_PKEY_CTX_set_signature_md(signer.get(), EVP_sha256()) != 1) {
      throw CryptoError::fromOpenSSL("P-256 signing");
    }
    return signer;
  }

  // Only a signer that signed comes back: one that failed is freed, its
  // state unknown.
  void giveBack(Signer signer) {
    const std::lock_guard lock(mutex_);
    if (idle_.size() < maxIdle) idle_.push_back(std::move(signer));
  }

 private:
  // More threads than this signing at once make contexts that are freed
  // after their signature.
  static constexpr std::size_t maxIdle = 16;

  std::mutex mutex_;
  std::vector<Signer> idle_;
};

P256SigningKey::P256SigningKey(std::shared_ptr<evp_pkey_st> key)
    : key_(std::move(key)), signers_(std::make_shared<Signers>()) {}

P256SigningKey P256SigningKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", groupName);
  if (key == nullptr) throw CryptoError::fromOpenSSL("P-256 key generation");
  return P256SigningKey(own(key));
}

std::optional<P256SigningKey> P256SigningKey::fromPKCS8DER(ByteView der) {
  const unsigned char* cursor = der.data();
  const PKCS8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  if (!info || cursor != der.data() + der.size()) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
  if (key == nullptr) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  std::shared_ptr<EVP_PKEY> owned = own(key);
  if (!isP256(key)) return std::nullopt;
  // A key stored without its public point gets none back from every reader;
  // such a key cannot say who it is, so it is refused here.
  BIGNUM* x = nullptr;
  const bool hasPoint = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x) == 1;
  BN_free(x);
  clearOpenSSLErrors();
  if (!hasPoint) return std::nullopt;
  return P256SigningKey(std::move(owned));
}

SecureBytes P256SigningKey::pkcs8DER() const {
  const PKCS8 info(EVP_PKEY2PKCS8(key_.get()));
  if (!info) throw CryptoError::fromOpenSSL("P-256 key export");
  const int length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr);
  if (length <= 0) throw CryptoError::fromOpenSSL("P-256 key export");
  SecureBytes out(static_cast<std::size_t>(length));
  unsigned char* cursor = out.data();
  if (i2d_PKCS8_PRIV_KEY_INFO(info.get(), &cursor) != length) throw CryptoError::fromOpenSSL("P-256 key export");
  return out;
}

Bytes P256SigningKey::signature(ByteView message) const {
  const SHA256Digest digest = SHA256::hash(message);
  Signers::Signer signer = signers_->take(key_.get());
  Bytes out(maxSignatureSize);
  std::size_t length = out.size();
  if (EVP_PKEY_sign(signer.get(), out.data(), &length, digest.data(), digest.size()) != 1) {
    throw CryptoError::fromOpenSSL("P-256 signing");
  }
  out.resize(length);
  signers_->giveBack(std::move(signer));
  return out;
}

P256PublicKey P256SigningKey::publicKey() const { return P256PublicKey(key_); }

std::optional<std::array<std::uint8_t, 64>> ecdsaP256RawSignature(ByteView derSignature) {
  const unsigned char* cursor = derSignature.data();
  const Signature signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derSignature.size())));
  if (!signature || cursor != derSignature.data() + derSignature.size()) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(signature.get(), &r, &s);
  std::array<std::uint8_t, 64> out{};
  if (BN_is_negative(r) || BN_is_negative(s) || BN_bn2binpad(r, out.data(), 32) != 32 ||
      BN_bn2binpad(s, out.data() + 32, 32) != 32) {
    clearOpenSSLErrors();
    return std::nullopt;
  }
  return out;
}

}  // namespace vesk::platform
