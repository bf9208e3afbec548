#include "platform/core/URL.hpp"

#include <uriparser/Uri.h>

#include "platform/core/HexDigit.hpp"

namespace vesk::platform {

namespace {

// Characters that are never valid in a URL's text (RFC 3986 excludes them;
// the platform's parser refuses them).
bool isForbidden(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

// Characters a host name may hold once its escapes are decoded: letters,
// digits, "-", ".", "_", "~" and bytes of non-ASCII names. Sub-delimiters,
// though RFC 3986 allows them, name no host that can be reached.
bool isHostNameCharacter(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == '-' || c == '.' || c == '_' || c == '~';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Split {
  std::size_t authorityBegin;  // after "//"; equal to pathBegin without one
  std::size_t pathBegin;
  std::size_t pathEnd;  // where "?" or "#" or the end is
};

Split split(const std::string& text) {
  std::size_t i = text.find(':') + 1;
  std::size_t authority = i;
  if (text.compare(i, 2, "//") == 0) {
    authority = i + 2;
    i = text.find_first_of("/?#", authority);
    if (i == std::string::npos) i = text.size();
  }
  std::size_t end = text.find_first_of("?#", i);
  if (end == std::string::npos) end = text.size();
  return {authority, i, end};
}

// The text as RFC 3986 reads it, with what addresses commonly carry beyond
// its grammar escaped: "[" and "]" outside the host, a "%" that starts no
// escape, and every "#" after the first. The host and the port are left as
// they are, so they are checked as written.
std::string tolerated(const std::string& text, const Split& s) {
  std::string out = text.substr(0, s.authorityBegin);
  bool inFragment = false;
  const std::size_t at = text.find('@', s.authorityBegin);
  const std::size_t userInfoEnd = at != std::string::npos && at < s.pathBegin ? at : s.authorityBegin;
  for (std::size_t i = s.authorityBegin; i < text.size(); ++i) {
    const char c = text[i];
    const bool inHost = i >= userInfoEnd && i < s.pathBegin;
    if (inHost) {
      out.push_back(c);
    } else if (c == '[' || c == ']' || (c == '%' && !isPercentEscape(text, i)) || (c == '#' && inFragment)) {
      static constexpr char digits[] = "0123456789ABCDEF";
      out.push_back('%');
      out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
      out.push_back(digits[static_cast<unsigned char>(c) & 0x0f]);
    } else {
      if (c == '#' && i >= s.pathBegin) inFragment = true;
      out.push_back(c);
    }
  }
  return out;
}

std::string_view range(const UriTextRangeA& r) {
  if (r.first == nullptr || r.afterLast == nullptr) return {};
  return {r.first, static_cast<std::size_t>(r.afterLast - r.first)};
}

// The components of an address, read once.
struct Components {
  std::string host;
  std::optional<int> port;
};

std::optional<Components> components(const std::string& text) {
  const std::size_t colon = text.find(':');
  // Schemes longer than this are not taken for schemes.
  if (colon == std::string::npos || colon > 40) return std::nullopt;
  if (text.compare(colon + 1, 2, "//") != 0) return std::nullopt;
  const Split s = split(text);
  const std::string readable = tolerated(text, s);

  UriUriA uri;
  const char* errorPosition = nullptr;
  if (uriParseSingleUriExA(&uri, readable.data(), readable.data() + readable.size(), &errorPosition) != URI_SUCCESS) {
    return std::nullopt;
  }
  struct Release {
    UriUriA* uri;
    ~Release() { uriFreeUriMembersA(uri); }
  } release{&uri};
  if (uri.hostData.ipFuture.first != nullptr) return std::nullopt;

  Components c;
  const bool literal = uri.hostData.ip4 != nullptr || uri.hostData.ip6 != nullptr;
  c.host = literal ? std::string(range(uri.hostText)) : percentDecoded(range(uri.hostText));
  if (!literal) {
    for (char ch : c.host) {
      if (!isHostNameCharacter(static_cast<unsigned char>(ch))) return std::nullopt;
    }
  }

  const std::string_view port = range(uri.portText);
  if (!port.empty()) {
    int value = 0;
    for (char digit : port) {
      value = value * 10 + (digit - '0');
      if (value > 65535) return std::nullopt;
    }
    c.port = value;
  }

  // A file address names a file on this machine: no host but this one, and a path.
  if (equalsIgnoringCase(std::string_view(text).substr(0, colon), "file")) {
    const std::string_view authority = std::string_view(text).substr(s.authorityBegin, s.pathBegin - s.authorityBegin);
    if (!(authority.empty() || equalsIgnoringCase(authority, "localhost") || authority == "127.0.0.1")) {
      return std::nullopt;
    }
    if (s.pathBegin == text.size() || text[s.pathBegin] != '/') return std::nullopt;
    c.host.clear();
  } else if (c.host.empty()) {
    return std::nullopt;
  }
  return c;
}

}  // namespace

bool isPercentEscape(std::string_view text, std::size_t at) {
  return text[at] == '%' && at + 2 < text.size() && hexDigitValue(text[at + 1]) >= 0 &&
         hexDigitValue(text[at + 2]) >= 0;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isPercentEscape(text, i)) {
      out.push_back(static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<URL> URL::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (isForbidden(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string owned(text);
  // A scheme is a letter followed by letters, digits, "+", "-" or "."; without
  // one the text is relative.
  const std::size_t colon = owned.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(owned[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return std::nullopt;
  }
  if (!components(owned)) return std::nullopt;
  return URL(std::move(owned));
}

std::string URL::scheme() const { return text_.substr(0, text_.find(':')); }

std::string URL::host() const {
  const auto c = components(text_);
  return c ? c->host : std::string();
}

std::optional<int> URL::port() const {
  const auto c = components(text_);
  return c ? c->port : std::nullopt;
}

std::string URL::path() const {
  const Split s = split(text_);
  return percentDecoded(std::string_view(text_).substr(s.pathBegin, s.pathEnd - s.pathBegin));
}

std::string URL::percentEncodedPath() const {
  const Split s = split(text_);
  return text_.substr(s.pathBegin, s.pathEnd - s.pathBegin);
}

std::optional<std::string> URL::query() const {
  const Split s = split(text_);
  if (s.pathEnd >= text_.size() || text_[s.pathEnd] != '?') return std::nullopt;
  std::size_t end = text_.find('#', s.pathEnd);
  if (end == std::string::npos) end = text_.size();
  return text_.substr(s.pathEnd + 1, end - s.pathEnd - 1);
}

URL URL::appendingPathComponent(std::string_view segment) const {
  return appendingPathComponent(segment, URLCharacterSet::urlPathAllowed());
}

URL URL::appendingPathComponent(std::string_view segment, const URLCharacterSet& allowed) const {
  const std::string encoded = percentEncodedPathSegment(segment, allowed);
  const Split s = split(text_);
  std::string text = text_.substr(0, s.pathEnd);
  if (s.pathEnd == s.pathBegin || text.back() != '/') text.push_back('/');
  text += encoded;
  text += text_.substr(s.pathEnd);
  return URL(std::move(text));
}

std::string percentEncodedPathSegment(std::string_view text, const URLCharacterSet& allowed) {
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '/' && allowed.contains(c)) {
      encoded.push_back(ch);
    } else {
      encoded.push_back('%');
      encoded.push_back(digits[c >> 4]);
      encoded.push_back(digits[c & 0x0f]);
    }
  }
  return encoded;
}

}  // namespace vesk::platform
