#include "platform/net/SHA256.hpp"

#include <openssl/evp.h>

#include "platform/net/CryptoError.hpp"

namespace vesk::platform {

namespace {

// Fetched once: a digest named on every call is looked up in the provider
// tables each time, which costs as much as hashing a short text.
const EVP_MD* sha256() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}

}  // namespace

SHA256Digest SHA256::hash(ByteView data) {
  SHA256Digest digest{};
  unsigned int length = 0;
  // A null pointer with length zero is a valid empty input to OpenSSL; a
  // default-constructed view may give one.
  static const unsigned char empty = 0;
  const void* input = data.empty() ? &empty : data.data();
  if (EVP_Digest(input, data.size(), digest.data(), &length, sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw CryptoError::fromOpenSSL("SHA-256");
  }
  return digest;
}

}  // namespace vesk::platform
