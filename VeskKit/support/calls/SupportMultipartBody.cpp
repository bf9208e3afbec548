#include "VeskKit/support/calls/SupportMultipartBody.hpp"

#include <algorithm>

#include "VeskKit/control_plane/sign_in/SecureRandomBytes.hpp"
#include "platform/core/UUID.hpp"

namespace vesk {

namespace {

constexpr std::string_view boundaryPrefix = "VeskSupport-";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view dashes = "--";
constexpr std::string_view dispositionStart = "Content-Disposition: form-data; name=\"file\"; filename=\"";
constexpr std::string_view dispositionEnd = "\"";
constexpr std::string_view typeStart = "Content-Type: ";

// What could end the quoted filename or its header early: a quote, a
// backslash (an escape to a server that honours them: `evil\` would leave
// the string unterminated), NUL and the line breaks.
bool isRemovedFromFilename(char c) { return c == '"' || c == '\\' || c == '\0' || c == '\r' || c == '\n'; }

void append(platform::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::string supportMultipartBoundary() {
  const platform::Bytes random = secureRandomBytes(16);
  platform::UUID::Bytes bytes{};
  std::copy(random.begin(), random.end(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return std::string(boundaryPrefix) + platform::UUID(bytes).uuidString();
}

platform::Bytes supportMultipartBody(std::string_view boundary, std::string_view filename, std::string_view mimeType,
                                     std::span<const std::uint8_t> data) {
  const auto removed = static_cast<std::size_t>(std::count_if(filename.begin(), filename.end(), isRemovedFromFilename));
  const std::size_t size = dashes.size() + boundary.size() + lineEnd.size()                         //
                           + dispositionStart.size() + (filename.size() - removed) + dispositionEnd.size() +
                           lineEnd.size()                                                           //
                           + typeStart.size() + mimeType.size() + 2 * lineEnd.size()               //
                           + data.size()                                                            //
                           + lineEnd.size() + dashes.size() + boundary.size() + dashes.size() + lineEnd.size();
  platform::Bytes body;
  body.reserve(size);

  append(body, dashes);
  append(body, boundary);
  append(body, lineEnd);
  append(body, dispositionStart);
  for (const char c : filename) {
    if (!isRemovedFromFilename(c)) body.push_back(static_cast<std::uint8_t>(c));
  }
  append(body, dispositionEnd);
  append(body, lineEnd);
  append(body, typeStart);
  append(body, mimeType);
  append(body, lineEnd);
  append(body, lineEnd);
  body.insert(body.end(), data.begin(), data.end());
  append(body, lineEnd);
  append(body, dashes);
  append(body, boundary);
  append(body, dashes);
  append(body, lineEnd);
  return body;
}

}  // namespace vesk
