#include "platform/net/Base64.hpp"

#include <array>
#include <cstdint>

namespace vesk::platform::base64 {

namespace {

constexpr char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char urlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::int8_t invalid = -1;

constexpr std::array<std::int8_t, 256> table(const char* alphabet) {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = invalid;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr auto standardTable = table(standardAlphabet);
constexpr auto urlTable = table(urlAlphabet);

std::string encodeWith(ByteView bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(alphabet[(n >> 6) & 63]);
    out.push_back(alphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    if (pad) out += "==";
  } else if (rest == 2) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(alphabet[(n >> 6) & 63]);
    if (pad) out.push_back('=');
  }
  return out;
}

// Decodes characters that must all belong to the table's alphabet; the
// count modulo 4 is 0, 2 or 3. Leftover bits must be zero (canonical text).
std::optional<Bytes> decodeWith(std::string_view text, const std::array<std::int8_t, 256>& t) {
  if (text.size() % 4 == 1) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (const char ch : text) {
    const std::int8_t v = t[static_cast<unsigned char>(ch)];
    if (v == invalid) return std::nullopt;
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      accumulator &= (1u << bits) - 1;
    }
  }
  if (accumulator != 0) return std::nullopt;
  return out;
}

}  // namespace

std::string encode(ByteView bytes) { return encodeWith(bytes, standardAlphabet, true); }

std::optional<Bytes> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Any other "=" is outside the alphabet and refused below.
  return decodeWith(text.substr(0, text.size() - padding), standardTable);
}

std::string encodeURLNoPad(ByteView bytes) { return encodeWith(bytes, urlAlphabet, false); }

std::optional<Bytes> decodeURLNoPad(std::string_view text) { return decodeWith(text, urlTable); }

}  // namespace vesk::platform::base64
