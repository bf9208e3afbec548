#include "platform/core/URL.hpp"

#include <curl/curl.h>

#include <memory>

namespace vesk::platform {

namespace {

struct HandleDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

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

// Path characters that stay as they are in one segment: unreserved,
// sub-delimiters, ":" and "@".
bool isSegmentCharacter(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@':
      return true;
    default:
      return false;
  }
}

Handle parsed(const std::string& text) {
  Handle h(curl_url());
  if (!h) return nullptr;
  if (curl_url_set(h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return nullptr;
  return h;
}

std::optional<std::string> part(const std::string& text, CURLUPart which) {
  Handle h = parsed(text);
  if (!h) return std::nullopt;
  char* value = nullptr;
  if (curl_url_get(h.get(), which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string result(value);
  curl_free(value);
  return result;
}

struct Split {
  std::size_t pathBegin;
  std::size_t pathEnd;  // where "?" or "#" or the end is
};

Split split(const std::string& text) {
  std::size_t i = text.find(':') + 1;
  if (text.compare(i, 2, "//") == 0) {
    i = text.find_first_of("/?#", i + 2);
    if (i == std::string::npos) i = text.size();
  }
  std::size_t end = text.find_first_of("?#", i);
  if (end == std::string::npos) end = text.size();
  return {i, end};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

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
  if (!parsed(owned)) return std::nullopt;
  return URL(std::move(owned));
}

std::string URL::scheme() const { return text_.substr(0, text_.find(':')); }

std::string URL::host() const {
  std::string host = part(text_, CURLUPART_HOST).value_or("");
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

std::optional<int> URL::port() const {
  const auto value = part(text_, CURLUPART_PORT);
  if (!value) return std::nullopt;
  try {
    return std::stoi(*value);
  } catch (...) {
    return std::nullopt;
  }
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
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  if (segment == "." || segment == "..") {
    for (std::size_t i = 0; i < segment.size(); ++i) encoded += "%2E";
  } else {
    for (char ch : segment) {
      const auto c = static_cast<unsigned char>(ch);
      if (isSegmentCharacter(c)) {
        encoded.push_back(ch);
      } else {
        encoded.push_back('%');
        encoded.push_back(digits[c >> 4]);
        encoded.push_back(digits[c & 0x0f]);
      }
    }
  }
  const Split s = split(text_);
  std::string text = text_.substr(0, s.pathEnd);
  if (s.pathEnd == s.pathBegin || text.back() != '/') text.push_back('/');
  text += encoded;
  text += text_.substr(s.pathEnd);
  return URL(std::move(text));
}

}  // namespace vesk::platform
