/*
 * Copies the connect parameters into the plan's own fields, turning the four headers into text and
 * leaving the other five as numbers. No bounds are checked here; that is the work of
 * AWGParams::validate().
 */
#include "VeskKit/tunnel_config/plan/AWGObfuscation.hpp"

#include <ostream>

namespace vesk {

AWGObfuscation::AWGObfuscation(const AWGParams& params)
    : junkPacketCount(params.jc),
      junkPacketMinSize(params.jmin),
      junkPacketMaxSize(params.jmax),
      initPacketJunkSize(params.s1),
      responsePacketJunkSize(params.s2),
      initPacketMagicHeader(std::to_string(params.h1)),
      responsePacketMagicHeader(std::to_string(params.h2)),
      underloadPacketMagicHeader(std::to_string(params.h3)),
      transportPacketMagicHeader(std::to_string(params.h4)) {}

// Static, so it has no instance whose values it could print.
std::string AWGObfuscation::description() {
  return "AWGObfuscation(<redacted: 9 parameters>)";
}

platform::Mirror AWGObfuscation::customMirror() {
  return {platform::Mirror::DisplayStyle::structure, {{"values", std::string(platform::redacted)}}};
}

std::ostream& operator<<(std::ostream& os, const AWGObfuscation&) {
  return os << AWGObfuscation::description();
}

}  // namespace vesk
