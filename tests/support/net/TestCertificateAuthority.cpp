#include "tests/support/net/TestCertificateAuthority.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "platform/net/Base64.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk::testing {

namespace {

[[noreturn]] void fail(const std::string& what) {
  char reason[256] = "no reason";
  if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw std::runtime_error("test certificate authority: " + what + ": " + reason);
}

std::shared_ptr<EVP_PKEY> generateKey(KeyKind kind) {
  EVP_PKEY* key = nullptr;
  switch (kind) {
    case KeyKind::p256: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"); break;
    case KeyKind::p384: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384"); break;
    case KeyKind::rsa2048: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)); break;
    case KeyKind::rsa3072: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(3072)); break;
    case KeyKind::ed25519: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); break;
  }
  if (key == nullptr) fail("key generation");
  return std::shared_ptr<EVP_PKEY>(key, EVPKeyDeleter());
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
  if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) fail("extension");
  X509_EXTENSION_free(extension);
}

struct Profile {
  std::string commonName;
  // Empty for an authority.
  std::string dnsName;
  bool authority = false;
  const char* basicConstraints = "critical,CA:FALSE";
};

TestCertificate issue(const Profile& profile, std::shared_ptr<EVP_PKEY> key, const TestCertificate* issuer) {
  std::shared_ptr<X509> certificate(X509_new(), X509Deleter());
  X509* cert = certificate.get();
  if (cert == nullptr || X509_set_version(cert, X509_VERSION_3) != 1) fail("certificate");

  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) fail("serial");
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  if (number == nullptr || BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) == nullptr) fail("serial");
  BN_free(number);

  if (X509_gmtime_adj(X509_getm_notBefore(cert), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert), 86400) == nullptr) {
    fail("validity");
  }
  X509_NAME* name = X509_get_subject_name(cert);
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(profile.commonName.c_str()), -1, -1, 0) != 1) {
    fail("subject");
  }
  X509* issuerCert = issuer ? issuer->certificate() : cert;
  if (X509_set_issuer_name(cert, X509_get_subject_name(issuerCert)) != 1) fail("issuer");
  if (X509_set_pubkey(cert, key.get()) != 1) fail("public key");

  addExtension(cert, issuerCert, NID_basic_constraints, profile.basicConstraints);
  addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
  if (issuer) addExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
  if (profile.authority) {
    addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    const bool rsa = EVP_PKEY_is_a(key.get(), "RSA");
    addExtension(cert, issuerCert, NID_key_usage,
                 rsa ? "critical,digitalSignature,keyEncipherment" : "critical,digitalSignature");
    addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    addExtension(cert, issuerCert, NID_subject_alt_name, ("DNS:" + profile.dnsName).c_str());
  }

  EVP_PKEY* signingKey = issuer ? issuer->key() : key.get();
  const EVP_MD* digest = EVP_PKEY_is_a(signingKey, "ED25519") ? nullptr : EVP_sha256();
  if (X509_sign(cert, signingKey, digest) <= 0) fail("signature");
  return TestCertificate(std::move(certificate), std::move(key));
}

TestCertificate makeRoot() {
  return issue({"Vesk Test Root", "", true, "critical,CA:TRUE"}, generateKey(KeyKind::p384), nullptr);
}

}  // namespace

platform::Bytes TestCertificate::der() const {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(certificate_.get(), &bytes);
  if (length <= 0) fail("DER");
  platform::Bytes out(bytes, bytes + length);
  OPENSSL_free(bytes);
  return out;
}

platform::Bytes TestCertificate::spki() const {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate_.get()), &bytes);
  if (length <= 0) fail("SubjectPublicKeyInfo");
  platform::Bytes out(bytes, bytes + length);
  OPENSSL_free(bytes);
  return out;
}

std::string TestCertificate::spkiSHA256Base64() const {
  const platform::SHA256Digest digest = platform::SHA256::hash(spki());
  return platform::base64::encode(digest);
}

TestCertificateAuthority::TestCertificateAuthority()
    : root_(makeRoot()),
      intermediate_(issue({"Vesk Test Intermediate", "", true, "critical,CA:TRUE,pathlen:0"},
                          generateKey(KeyKind::p256), &root_)) {}

TestCertificateAuthority& TestCertificateAuthority::shared() {
  static TestCertificateAuthority authority;
  return authority;
}

TestCertificate TestCertificateAuthority::leaf(std::string_view host, KeyKind kind, int variant) {
  std::lock_guard lock(mutex_);
  const auto key = std::make_tuple(std::string(host), kind, variant);
  const auto found = leaves_.find(key);
  if (found != leaves_.end()) return found->second;
  TestCertificate made = issue({std::string(host), std::string(host), false}, generateKey(kind), &intermediate_);
  leaves_.emplace(key, made);
  return made;
}

ServerIdentity TestCertificateAuthority::identity(std::string_view host, KeyKind kind, int variant) {
  return ServerIdentity{leaf(host, kind, variant), {intermediate_}};
}

}  // namespace vesk::testing
