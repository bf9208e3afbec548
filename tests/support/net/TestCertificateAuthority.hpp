#pragma once

// A certificate authority made at test time with OpenSSL: a root, an
// intermediate it signs, and leaves the intermediate signs for any host with
// any of the key kinds a server may present. Nothing is read from disk; a
// test trusts the root through the transport's test seam.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/Bytes.hpp"

namespace vesk::testing {

// The host every test reaches as the control-plane origin, and one more.
inline constexpr const char* originHost = "api.vesk.test";
inline constexpr const char* otherHost = "other.vesk.test";

enum class KeyKind { p256, p384, rsa2048, rsa3072, ed25519 };

// Every kind of key the authority makes, and whether a pin can name it: the
// pinned transport hashes only P-256, P-384 and RSA-2048 keys (and RSA-4096,
// which takes too long to make here).
struct KeyKindCase {
  KeyKind kind;
  bool pinnable;
};
inline constexpr KeyKindCase keyKindCases[] = {{KeyKind::p256, true},
                                               {KeyKind::p384, true},
                                               {KeyKind::rsa2048, true},
                                               {KeyKind::rsa3072, false},
                                               {KeyKind::ed25519, false}};

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EVPKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A certificate and its private key.
class TestCertificate {
 public:
  TestCertificate(std::shared_ptr<X509> certificate, std::shared_ptr<EVP_PKEY> key)
      : certificate_(std::move(certificate)), key_(std::move(key)) {}

  X509* certificate() const { return certificate_.get(); }
  EVP_PKEY* key() const { return key_.get(); }

  platform::Bytes der() const;
  // The DER SubjectPublicKeyInfo of the certificate's key.
  platform::Bytes spki() const;
  // Standard base64 of SHA-256 over the SubjectPublicKeyInfo: the form a
  // transport-security pin takes.
  std::string spkiSHA256Base64() const;

 private:
  std::shared_ptr<X509> certificate_;
  std::shared_ptr<EVP_PKEY> key_;
};

// What a TLS server presents: its leaf with the key, then the certificates
// that lead to the root (the root itself is not sent).
struct ServerIdentity {
  TestCertificate leaf;
  std::vector<TestCertificate> chain;
};

class TestCertificateAuthority {
 public:
  // A new authority: a P-384 root and a P-256 intermediate, valid from an
  // hour ago for a day.
  TestCertificateAuthority();

  // One authority per test process, made on first use (RSA keys take a
  // while to generate, so leaves are kept too).
  static TestCertificateAuthority& shared();

  const TestCertificate& root() const { return root_; }
  const TestCertificate& intermediate() const { return intermediate_; }

  // The leaf for `host` with a key of `kind`, issued by the intermediate
  // (server authentication, the host as its one DNS name). Made on first
  // request and kept: the same arguments give the same certificate.
  // `variant` tells apart leaves of one host and kind with different keys.
  TestCertificate leaf(std::string_view host, KeyKind kind, int variant = 0);

  // The leaf with the intermediate behind it.
  ServerIdentity identity(std::string_view host, KeyKind kind, int variant = 0);

 private:
  TestCertificate root_;
  TestCertificate intermediate_;
  std::mutex mutex_;
  std::map<std::tuple<std::string, KeyKind, int>, TestCertificate> leaves_;
};

}  // namespace vesk::testing
