#pragma once

// Bytes of a secret (a private key's encoding). The buffer is wiped when the
// value is destroyed or overwritten, and the value never prints what it
// holds: its description is "<redacted>".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk::platform {

// Overwrites the bytes with zeros in a way the compiler cannot drop.
void wipe(std::span<std::uint8_t> bytes);

// Equality of two secrets (or of a secret and a guess at it) whose running
// time tells nothing of where they first differ: texts of different lengths
// differ at once, equal lengths are compared over every byte
// (CRYPTO_memcmp).
bool constantTimeEquals(ByteView a, ByteView b);
bool constantTimeEquals(std::string_view a, std::string_view b);

class SecureBytes {
 public:
  SecureBytes() = default;
  // `size` zero bytes, to be filled in place.
  explicit SecureBytes(std::size_t size) : bytes_(size) {}
  explicit SecureBytes(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecureBytes(const SecureBytes& other) : bytes_(other.bytes_) {}
  SecureBytes(SecureBytes&& other) noexcept = default;
  SecureBytes& operator=(const SecureBytes& other);
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  ~SecureBytes() { wipe(bytes_); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  ByteView view() const { return bytes_; }
  std::span<std::uint8_t> mutableView() { return bytes_; }

  static constexpr std::string_view description() { return redacted; }

  // Compares in time independent of where the bytes differ.
  friend bool operator==(const SecureBytes& a, const SecureBytes& b);

 private:
  // Never grown after construction, so no copy is left behind by a
  // reallocation.
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vesk::platform
