#pragma once

// Unpadded base64url (RFC 4648, section 5) as request signatures, nonces and
// keys use it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk::Base64URL {

// Standard base64 with "+" as "-", "/" as "_" and no "=".
std::string encodeNoPad(platform::ByteView bytes);

// Reads "-" as "+" and "_" as "/", pads with "=" to a multiple of four and
// decodes the result as strict standard base64. Nothing when that fails: a
// length of 1 modulo 4, a character outside both alphabets, a misplaced "=".
// Text already in the standard alphabet, or already padded, reads the same.
std::optional<platform::Bytes> decodeNoPad(std::string_view text);

}  // namespace vesk::Base64URL
