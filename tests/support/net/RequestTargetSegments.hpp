#pragma once

// The path of a request target as it arrived, split at "/" before any
// escape is decoded, so each segment is decoded on its own: the stand-in's
// routes read an id from its segment and an id escaped as one segment
// stays one.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/URL.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::testing {

// Nothing for a malformed escape.
inline std::optional<std::string> percentDecoded(const std::string& text) {
  using platform::hexDigitValue;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (!platform::isPercentEscape(text, i)) return std::nullopt;
    out.push_back(static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
    i += 2;
  }
  return out;
}

// The segments of the request target's path, each decoded on its own:
// "/v1/me/devices/a%2Fb/revoke" gives "v1", "me", "devices", "a/b", "revoke".
// Nothing for a target that is no absolute path or holds a malformed escape.
inline std::optional<std::vector<std::string>> targetSegments(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string> out;
  std::size_t at = 1;
  while (true) {
    const std::size_t slash = path.find('/', at);
    const std::optional<std::string> segment =
        percentDecoded(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (!segment) return std::nullopt;
    out.push_back(*segment);
    if (slash == std::string::npos) return out;
    at = slash + 1;
  }
}

}  // namespace vesk::testing
