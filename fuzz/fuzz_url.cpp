// Addresses come from build settings today and from answers of the network
// later (a redirect's Location): any text must parse or be refused without
// fault, and what parses keeps its components readable and takes one more
// path segment that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/URL.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = vesk::platform::URL::parse(text);
  if (!url) return 0;
  (void)url->scheme();
  (void)url->host();
  (void)url->path();
  (void)url->query();
  if (const auto port = url->port(); port && (*port < 0 || *port > 65535)) std::abort();
  const auto joined = url->appendingPathComponent("a/b?c#d");
  if (!vesk::platform::URL::parse(joined.absoluteString())) std::abort();
  return 0;
}
