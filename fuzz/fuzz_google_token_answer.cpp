// Reads arbitrary bytes as the answer of Google's token endpoint. The only
// refusals allowed are malformedTokenResponse and noIdentityToken; a token
// that is read is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VeskKit/control_plane/sign_in/GoogleOAuth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string token;
  try {
    token = vesk::GoogleOAuth::idToken({data, size});
  } catch (const vesk::GoogleOAuth::Error& error) {
    using Kind = vesk::GoogleOAuth::Error::Kind;
    if (error.kind() != Kind::malformedTokenResponse && error.kind() != Kind::noIdentityToken) std::abort();
    return 0;
  }
  if (token.empty()) std::abort();
  return 0;
}
