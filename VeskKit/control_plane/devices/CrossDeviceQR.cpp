#include "VeskKit/control_plane/devices/CrossDeviceQR.hpp"

#include <algorithm>
#include <vector>

#include "VeskKit/control_plane/sign_in/DeviceGrantUserCode.hpp"
#include "platform/core/ParsedURL.hpp"
#include "platform/core/Text.hpp"

namespace vesk::CrossDeviceQR {

namespace {

// ASCII lower-casing is enough: a scheme is ASCII, and no other character
// lower-cases to a letter of "invite".
std::string lowercasedASCII(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The television's user code in its display form, or nothing.
std::optional<std::string> normalisedUserCode(std::string_view value) {
  std::string code = platform::text::removingWhitespaceAndNewlines(platform::text::uppercased(value));
  code.erase(std::remove(code.begin(), code.end(), '-'), code.end());
  // The alphabet is ASCII, so eight of its letters are eight bytes.
  if (code.size() != DeviceGrantUserCode::length) return std::nullopt;
  for (const char c : code) {
    if (DeviceGrantUserCode::alphabet.find(c) == std::string_view::npos) return std::nullopt;
  }
  return DeviceGrantUserCode::formatted(code);
}

}  // namespace

bool isInvite(std::string_view text) {
  const std::optional<platform::ParsedURL> url = platform::ParsedURL::parse(text);
  if (!url || !url->scheme || !url->host) return false;
  if (lowercasedASCII(*url->scheme) != inviteScheme || lowercasedASCII(*url->host) != inviteHost) return false;
  const std::vector<platform::URLQueryItem> items = url->queryItems();
  return std::any_of(items.begin(), items.end(), [](const platform::URLQueryItem& item) {
    return item.name == inviteTokenQuery && item.value && !item.value->empty();
  });
}

std::optional<std::string> approveCode(std::string_view text) {
  const std::optional<platform::ParsedURL> url = platform::ParsedURL::parse(text);
  if (!url) return std::nullopt;
  const std::vector<platform::URLQueryItem> items = url->queryItems();
  const auto item = std::find_if(items.begin(), items.end(),
                                 [](const platform::URLQueryItem& i) { return i.name == approveCodeQuery; });
  if (item == items.end() || !item->value) return std::nullopt;
  const std::string& value = *item->value;
  if (value.empty() || platform::text::graphemeCount(value) > maximumCodeLength) return std::nullopt;
  if (!url->scheme) return std::nullopt;

  if (*url->scheme == inviteScheme && url->host == approveHost) return value;

  if (*url->scheme != tvScheme || url->host != tvHost) return std::nullopt;
  if (url->port || url->user || url->password || url->path != tvPath) return std::nullopt;
  return normalisedUserCode(value);
}

}  // namespace vesk::CrossDeviceQR
