// Prints the seed this process drew for the JSON reader's table of repeated
// keys, as two hexadecimal words on one line, so a test can compare the
// seeds of separate processes.

#include <cinttypes>
#include <cstdio>

#include "platform/core/JSON.hpp"

int main() {
  namespace json = vesk::platform::json;
  const json::detail::KeySeed seed = json::detail::setKeySeed({});
  json::detail::setKeySeed(seed);
  std::printf("%016" PRIx64 " %016" PRIx64 "\n", seed.k0, seed.k1);
  return 0;
}
