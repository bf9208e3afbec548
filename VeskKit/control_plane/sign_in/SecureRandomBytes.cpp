/*
 * Fills a buffer from the secure generator and, if that reports failure, overwrites all of it from
 * the kernel, whose own failure ends in an exception.
 */
#include "VeskKit/control_plane/sign_in/SecureRandomBytes.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "platform/net/SecureRandom.hpp"

namespace vesk {

namespace {

std::uint64_t kernelRandom64() {
  std::uint64_t value = 0;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop continues behind those already
  // written.
  while (filled < sizeof value) {
    const ssize_t got = getrandom(out + filled, sizeof value - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before it delivered anything; asking again is enough.
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}

}  // namespace

platform::Bytes secureRandomBytes(std::size_t count) { return secureRandomBytes(count, &platform::SecureRandom::fill); }

platform::Bytes secureRandomBytes(std::size_t count, bool (*fill)(std::span<std::uint8_t>)) {
  platform::Bytes bytes(count, 0);
  // For a count of 0 the generator is not called at all.
  if (count == 0 || fill(bytes)) return bytes;
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(kernelRandom64() & 0xff);
  return bytes;
}

}  // namespace vesk
