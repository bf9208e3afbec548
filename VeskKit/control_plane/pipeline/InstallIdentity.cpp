/*
 * Returns the stored installation identifier when it is usable and otherwise makes, stores and
 * returns a new one. A malformed or all-zero value is thus overwritten on the first call, and
 * later calls read back the replacement.
 */
#include "VeskKit/control_plane/pipeline/InstallIdentity.hpp"

#include <array>
#include <random>

#include "platform/net/SecureRandom.hpp"

namespace vesk {

namespace {

// 8-4-4-4-12 hexadecimal digits in either case, as the platform reads a
// UUID's text.
bool isUUID(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Expects text that passed isUUID; an empty string would count as all zero too.
bool isAllZero(std::string_view uuid) { return uuid.find_first_not_of("0-") == std::string_view::npos; }

// A version 4 (random) UUID in lower case.
std::string randomUUID() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::SecureRandom::fill(bytes)) {
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
  }
  // The high four bits become the version and the top two bits of byte 8 the variant: 0xab turns
  // into 0x4b here, and 0xff into 0xbf below.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

std::string InstallIdentity::current(platform::UserDefaults& defaults) {
  if (const auto stored = defaults.string(defaultsKey); stored && isUUID(*stored) && !isAllZero(*stored)) {
    return *stored;
  }
  std::string fresh = randomUUID();
  defaults.set(defaultsKey, fresh);
  return fresh;
}

}  // namespace vesk
