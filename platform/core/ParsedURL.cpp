#include "platform/core/ParsedURL.hpp"

#include <algorithm>

#include "platform/core/URL.hpp"

namespace vesk::platform {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Every character a URI may hold at all, "%" included.
bool isURICharacter(char c) {
  return isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@%").find(c) != std::string_view::npos;
}

// Unreserved characters, sub-delimiters, escapes and the extra characters
// given: the rule of every part but the scheme and the port.
bool holdsOnly(std::string_view part, std::string_view extra) {
  for (const char c : part) {
    if (!(isUnreserved(c) || isSubDelimiter(c) || c == '%' || extra.find(c) != std::string_view::npos)) return false;
  }
  return true;
}

bool isScheme(std::string_view text) {
  if (text.empty() || !isAlpha(text.front())) return false;
  for (const char c : text) {
    if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

bool isUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t min;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, min = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool parseAuthority(std::string_view authority, ParsedURL& url) {
  std::string_view hostPort = authority;
  const std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
    if (!holdsOnly(userInfo, ":")) return false;
    const std::size_t colon = userInfo.find(':');
    url.user = percentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) url.password = percentDecoded(userInfo.substr(colon + 1));
  }
  std::string_view host = hostPort;
  std::optional<std::string_view> port;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    host = hostPort.substr(0, close + 1);
    if (!holdsOnly(host.substr(1, host.size() - 2), ":")) return false;
    const std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
    url.host = std::string(host);
  } else {
    const std::size_t colon = hostPort.find(':');
    if (colon != std::string_view::npos) {
      host = hostPort.substr(0, colon);
      port = hostPort.substr(colon + 1);
    }
    if (!holdsOnly(host, "")) return false;
    url.host = percentDecoded(host);
  }
  if (port) {
    for (const char c : *port) {
      if (!isDigit(c)) return false;
    }
    url.port = std::string(*port);
  }
  return true;
}

}  // namespace

std::optional<ParsedURL> ParsedURL::parse(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isURICharacter(text[i])) return std::nullopt;
    if (text[i] == '%' && !isPercentEscape(text, i)) return std::nullopt;
  }

  ParsedURL url;
  std::string_view rest = text;

  // A ":" before any "/", "?" or "#" ends a scheme; a relative reference
  // may not hold one in its first segment.
  const std::size_t delimiter = rest.find_first_of(":/?#");
  if (delimiter != std::string_view::npos && rest[delimiter] == ':') {
    const std::string_view scheme = rest.substr(0, delimiter);
    if (!isScheme(scheme)) return std::nullopt;
    url.scheme = std::string(scheme);
    rest.remove_prefix(delimiter + 1);
  }

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    if (!parseAuthority(rest.substr(0, end), url)) return std::nullopt;
    rest.remove_prefix(end);
  }

  const std::size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  url.path = std::string(rest.substr(0, pathEnd));
  rest.remove_prefix(pathEnd);
  if (url.path.find_first_of("[]") != std::string::npos) return std::nullopt;

  if (!rest.empty() && rest.front() == '?') {
    const std::size_t queryEnd = std::min(rest.find('#'), rest.size());
    url.query = std::string(rest.substr(1, queryEnd - 1));
    rest.remove_prefix(queryEnd);
  }
  if (!rest.empty()) {
    // What is left starts with "#"; a second "#" is not allowed.
    url.fragment = std::string(rest.substr(1));
  }
  for (const std::optional<std::string>* part : {&url.query, &url.fragment}) {
    if (*part && (*part)->find_first_of("[]#") != std::string::npos) return std::nullopt;
  }
  return url;
}

std::vector<URLQueryItem> ParsedURL::queryItems() const {
  std::vector<URLQueryItem> items;
  if (!query || query->empty()) return items;
  std::string_view rest = *query;
  while (true) {
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view piece = rest.substr(0, end);
    const std::size_t equals = piece.find('=');
    URLQueryItem item{percentDecoded(piece.substr(0, equals)), std::nullopt};
    if (equals != std::string_view::npos) {
      std::string value = percentDecoded(piece.substr(equals + 1));
      if (isUTF8(value)) item.value = std::move(value);
    }
    items.push_back(std::move(item));
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  return items;
}

}  // namespace vesk::platform
