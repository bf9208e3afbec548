#pragma once

// The AmneziaWG obfuscation a tunnel plan carries, in the words the tunnel
// interface uses: junk packet count and sizes, the junk added to the
// handshake packets, and the four magic headers as decimal text. The values
// are secret: the description and the mirror never show them.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "VeskKit/tunnel_config/wire/AWGParams.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct AWGObfuscation {
  std::int64_t junkPacketCount;         // Jc
  std::int64_t junkPacketMinSize;       // Jmin
  std::int64_t junkPacketMaxSize;       // Jmax
  std::int64_t initPacketJunkSize;      // S1
  std::int64_t responsePacketJunkSize;  // S2
  // H1 to H4 in plain base 10: no grouping, no leading zeros.
  std::string initPacketMagicHeader;
  std::string responsePacketMagicHeader;
  std::string underloadPacketMagicHeader;
  std::string transportPacketMagicHeader;

  explicit AWGObfuscation(const AWGParams& params);

  // "AWGObfuscation(<redacted: 9 parameters>)".
  static std::string description();
  static std::string debugDescription() { return description(); }
  // One child, "values", holding "<redacted>".
  static platform::Mirror customMirror();

  friend bool operator==(const AWGObfuscation&, const AWGObfuscation&) = default;
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const AWGObfuscation& obfuscation);
};

}  // namespace vesk
