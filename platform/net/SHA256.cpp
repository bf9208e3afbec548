#include "platform/net/SHA256.hpp"

#include <openssl/evp.h>

#include "platform/net/CryptoError.hpp"

namespace vesk::platform {

SHA256Digest SHA256::hash(ByteView data) {
  SHA256Digest digest{};
  unsigned int length = 0;
  // A null pointer with length zero is a valid empty input to OpenSSL; a
  // default-constructed view may give one.
  static const unsigned char empty = 0;
  const void* input = data.empty() ? &empty : data.data();
  if (EVP_Digest(input, data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw CryptoError::fromOpenSSL("SHA-256");
  }
  return digest;
}

}  // namespace vesk::platform
