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

std::optional<Bytes> bytesFromHex(std::string_view text, HexLetters letters) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigitValue(text[i], letters);
    const int low = hexDigitValue(text[i + 1], letters);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return out;
}

}  // namespace vesk::platform
