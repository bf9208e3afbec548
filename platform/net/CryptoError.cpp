#include "platform/net/CryptoError.hpp"

#include <openssl/err.h>

namespace vesk::platform {

CryptoError CryptoError::fromOpenSSL(std::string_view operation) {
  std::string message(operation);
  message += " failed";
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    message += ": ";
    message += reason;
  }
  ERR_clear_error();
  return CryptoError(message);
}

void clearOpenSSLErrors() { ERR_clear_error(); }

}  // namespace vesk::platform
