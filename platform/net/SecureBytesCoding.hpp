#pragma once

// A secret byte string in JSON, as the platform's coders write byte strings:
// one string of standard, padded base64. Reading is strict (see
// base64::decode): blanks, line breaks, a missing pad or stray bits make the
// member unreadable, and the error never repeats the text it refused.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/JSON.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/SecureBytes.hpp"

namespace vesk::platform::json {

template <>
struct Coding<SecureBytes> {
  static SecureBytes decode(const Decoder& d) {
    std::string text = d.decodeString();
    std::optional<Bytes> bytes = base64::decode(text);
    wipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    if (!bytes) throw d.dataCorrupted("Encountered Data is not valid Base64.");
    SecureBytes secret(*bytes);
    wipe(*bytes);
    return secret;
  }
  static Value encode(const SecureBytes& bytes, const Encoder&) { return base64::encode(bytes.view()); }
};

}  // namespace vesk::platform::json
