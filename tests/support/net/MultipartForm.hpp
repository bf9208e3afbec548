#pragma once

// A strict reader of multipart/form-data bodies, written apart from the
// kit's writer so that one is checked against the other: the stand-in
// control plane reads uploads with it and the fuzz target holds the writer
// to it.
//
// What it takes: the boundary from a "multipart/form-data; boundary=<b>"
// content type (a quoted boundary too), then a body that opens with
// "--<b>" CR LF (no preamble), parts of header lines "Name: value" up to an
// empty line, each part's data running up to the next CR LF "--<b>", and
// the closing "--<b>--" CR LF with nothing after it. Every part needs a
// "Content-Disposition: form-data" header with a quoted name. Header-only:
// the fuzz targets use it without the server.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::testing {

struct MultipartPart {
  // In the order sent, the value without the blanks after the colon.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string name;
  std::optional<std::string> filename;
  std::string data;

  std::optional<std::string> header(std::string_view wanted) const {
    for (const auto& [headerName, value] : headers) {
      if (equalsIgnoringCase(headerName, wanted)) return value;
    }
    return std::nullopt;
  }

  static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }
};

// The boundary a content type names; nothing for any other content type.
inline std::optional<std::string> multipartBoundary(std::string_view contentType) {
  constexpr std::string_view prefix = "multipart/form-data;";
  if (contentType.size() < prefix.size() ||
      !MultipartPart::equalsIgnoringCase(contentType.substr(0, prefix.size()), prefix)) {
    return std::nullopt;
  }
  std::string_view rest = contentType.substr(prefix.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  constexpr std::string_view key = "boundary=";
  if (rest.substr(0, key.size()) != key) return std::nullopt;
  rest.remove_prefix(key.size());
  if (!rest.empty() && rest.front() == '"') {
    if (rest.size() < 2 || rest.back() != '"') return std::nullopt;
    rest = rest.substr(1, rest.size() - 2);
  }
  // RFC 2046: 1 to 70 characters.
  if (rest.empty() || rest.size() > 70) return std::nullopt;
  return std::string(rest);
}

namespace multipart_detail {

// `form-data; name="n"; filename="f"`: the name and the filename. Quoted
// values end at the next quote (no escapes).
inline bool readDisposition(std::string_view value, MultipartPart& part) {
  constexpr std::string_view formData = "form-data";
  if (value.substr(0, formData.size()) != formData) return false;
  value.remove_prefix(formData.size());
  bool named = false;
  while (!value.empty()) {
    if (value.front() != ';') return false;
    value.remove_prefix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view parameter = value.substr(0, equals);
    value.remove_prefix(equals + 1);
    if (value.empty() || value.front() != '"') return false;
    const std::size_t close = value.find('"', 1);
    if (close == std::string_view::npos) return false;
    std::string text(value.substr(1, close - 1));
    value.remove_prefix(close + 1);
    if (parameter == "name" && !named) {
      part.name = std::move(text);
      named = true;
    } else if (parameter == "filename" && !part.filename) {
      part.filename = std::move(text);
    } else {
      return false;
    }
  }
  return named;
}

}  // namespace multipart_detail

// The parts of `body`, in order; nothing when it is not exactly the form
// above.
inline std::optional<std::vector<MultipartPart>> parseMultipart(std::string_view body, std::string_view boundary) {
  const std::string opening = "--" + std::string(boundary) + "\r\n";
  const std::string delimiter = "\r\n--" + std::string(boundary);
  if (body.substr(0, opening.size()) != opening) return std::nullopt;
  std::size_t at = opening.size();
  std::vector<MultipartPart> parts;
  while (true) {
    MultipartPart part;
    bool disposed = false;
    while (true) {
      const std::size_t end = body.find("\r\n", at);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string_view line = body.substr(at, end - at);
      at = end + 2;
      if (line.empty()) break;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) return std::nullopt;
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      std::string name(line.substr(0, colon));
      if (MultipartPart::equalsIgnoringCase(name, "Content-Disposition")) {
        if (disposed || !multipart_detail::readDisposition(value, part)) return std::nullopt;
        disposed = true;
      }
      part.headers.emplace_back(std::move(name), std::string(value));
    }
    if (!disposed) return std::nullopt;
    const std::size_t end = body.find(delimiter, at);
    if (end == std::string_view::npos) return std::nullopt;
    part.data = std::string(body.substr(at, end - at));
    parts.push_back(std::move(part));
    at = end + delimiter.size();
    const std::string_view after = body.substr(at);
    if (after == "--\r\n") return parts;
    if (after.substr(0, 2) != "\r\n") return std::nullopt;
    at += 2;
  }
}

}  // namespace vesk::testing
