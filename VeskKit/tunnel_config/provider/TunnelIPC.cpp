/*
 * Turns a codec error's kind into fixed literal text, so what() allocates nothing.
 */
#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"

namespace vesk::TunnelIPC {

const char* CodecError::what() const noexcept {
  return kind_ == Kind::tooLarge ? "tunnel message too large" : "malformed tunnel message";
}

}  // namespace vesk::TunnelIPC
