#include "platform/net/Hex.hpp"

namespace vesk::platform {

namespace {
constexpr char digits[] = "0123456789abcdef";
}

std::vector<std::string> hexDigits(ByteView bytes) {
  std::vector<std::string> out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) out.push_back({digits[b >> 4], digits[b & 0x0f]});
  return out;
}

std::string hexString(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace vesk::platform
