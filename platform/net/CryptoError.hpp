#pragma once

// What the crypto layer throws when OpenSSL fails an operation that valid
// input cannot make fail (key generation, signing, encoding our own keys):
// out of memory, a broken provider. Its text names the operation and
// OpenSSL's own reason.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vesk::platform {

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // "<operation> failed: <OpenSSL's first queued reason>", emptying
  // OpenSSL's error queue of this thread.
  static CryptoError fromOpenSSL(std::string_view operation);
};

// Empties this thread's OpenSSL error queue, so a failed parse of outside
// input leaves nothing behind for a later operation to report.
void clearOpenSSLErrors();

}  // namespace vesk::platform
