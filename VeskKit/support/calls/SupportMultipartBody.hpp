#pragma once

// The body of the attachment upload: a multipart/form-data form holding one
// part, named "file", with the image bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk {

// "VeskSupport-" followed by a new version 4 UUID from the secure random
// generator in its upper-case standard form: 48 letters, digits and hyphens,
// different for every upload. Throws only when no random source at all can
// deliver (secureRandomBytes).
std::string supportMultipartBoundary();

// Exactly these bytes, with CR LF as each line end and nothing before or
// after:
//   "--" boundary
//   Content-Disposition: form-data; name="file"; filename="<filename>"
//   Content-Type: <mimeType>
//   (an empty line)
//   <data> CR LF "--" boundary "--" CR LF
// Every `"`, `\`, NUL, CR and LF is removed from the filename; nothing else
// in it is changed (non-ASCII text goes as its UTF-8 bytes). The MIME type
// is written unchanged: a caller that takes it from outside refuses NUL, CR
// and LF first, or they would end its header or start headers of their own. The body is allocated once, at
// its exact size, and the data is copied into it once.
platform::Bytes supportMultipartBody(std::string_view boundary, std::string_view filename, std::string_view mimeType,
                                     std::span<const std::uint8_t> data);

}  // namespace vesk
