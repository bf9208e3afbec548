#pragma once

// A universally unique identifier, read only from its standard text form:
// 36 characters, 8-4-4-4-12 hexadecimal digits (either case) separated by
// "-". No braces, no "urn:uuid:" prefix, no blanks, no other length.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  // The identifier of a text in the standard form; nothing for any other.
  static std::optional<UUID> parse(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  // The standard form with upper-case digits,
  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string uuidString() const;

  friend bool operator==(const UUID&, const UUID&) = default;

 private:
  Bytes bytes_;
};

}  // namespace vesk::platform
