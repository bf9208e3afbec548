#include "platform/core/URLComponents.hpp"

#include <string_view>

namespace vesk::platform {

namespace {

bool isAlphanumeric(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isPathCharacter(unsigned char c) {
  return isAlphanumeric(c) || std::string_view("!$&'()*+,-./:;=@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isQueryValueCharacter(unsigned char c) { return c == '?' || (c != '&' && c != '=' && isPathCharacter(c)); }

bool isHostCharacter(unsigned char c) {
  return isAlphanumeric(c) || std::string_view("!$&'()*+,-.:;=[]_~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percentEncoded(std::string_view text, bool (*allowed)(unsigned char)) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (allowed(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0x0f]);
    }
  }
  return out;
}

}  // namespace

std::optional<URL> URLComponents::url() const {
  if (scheme.empty() || host.empty()) return std::nullopt;
  if (!path.empty() && path.front() != '/') return std::nullopt;
  return URL::parse(scheme + "://" + percentEncoded(host, isHostCharacter) + percentEncoded(path, isPathCharacter));
}

std::optional<URL> URLComponents::url(const std::vector<QueryItem>& items) const {
  if (items.empty()) return url();
  if (scheme.empty() || host.empty()) return std::nullopt;
  if (!path.empty() && path.front() != '/') return std::nullopt;
  std::string text = scheme + "://" + percentEncoded(host, isHostCharacter) + percentEncoded(path, isPathCharacter);
  char separator = '?';
  for (const QueryItem& item : items) {
    text += separator;
    text += percentEncoded(item.name, isQueryValueCharacter);
    text += '=';
    text += percentEncoded(item.value, isQueryValueCharacter);
    separator = '&';
  }
  return URL::parse(text);
}

}  // namespace vesk::platform
