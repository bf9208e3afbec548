// Writes the attachment upload's body from arbitrary parts and reads it back
// with the test's own multipart reader. The input is a filename length byte,
// a MIME type length byte, then the filename, the MIME type and the data.
// For any filename, data and MIME type free of NUL, CR and LF (the upload
// refuses any other), under a boundary from the real generator, the body is
// allocated at its exact size and reads as exactly one part named "file",
// whose filename is the input's without `"`, `\`, NUL, CR and LF, whose
// Content-Type is the MIME type and whose data are the input bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/support/calls/SupportMultipartBody.hpp"
#include "tests/support/net/MultipartForm.hpp"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t filenameSize = std::min<std::size_t>(data[0], size - 2);
  const std::size_t mimeSize = std::min<std::size_t>(data[1], size - 2 - filenameSize);
  const char* const text = reinterpret_cast<const char*>(data);
  const std::string_view filename(text + 2, filenameSize);
  const std::string_view mimeType(text + 2 + filenameSize, mimeSize);
  const std::span<const std::uint8_t> payload(data + 2 + filenameSize + mimeSize, size - 2 - filenameSize - mimeSize);
  if (mimeType.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return 0;

  const std::string boundary = vesk::supportMultipartBoundary();
  const vesk::platform::Bytes body = vesk::supportMultipartBody(boundary, filename, mimeType, payload);
  check(body.size() == body.capacity());

  const std::optional<std::vector<vesk::testing::MultipartPart>> parts =
      vesk::testing::parseMultipart(vesk::platform::string(body), boundary);
  check(parts.has_value() && parts->size() == 1);
  const vesk::testing::MultipartPart& part = parts->front();
  check(part.name == "file");
  check(part.headers.size() == 2);

  std::string cleaned;
  for (const char c : filename) {
    if (c != '"' && c != '\\' && c != '\0' && c != '\r' && c != '\n') cleaned.push_back(c);
  }
  check(part.filename == cleaned);
  // The reader drops the blanks after a header's colon.
  const std::size_t typeStart = std::min(mimeType.find_first_not_of(" \t"), mimeType.size());
  check(part.header("Content-Type") == std::string(mimeType.substr(typeStart)));
  check(part.data == vesk::platform::string(payload));
  return 0;
}
