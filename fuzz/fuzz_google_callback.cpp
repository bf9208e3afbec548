// Reads arbitrary bytes as the redirect a browser hands back from Google's
// authorization page: the first line is the state this device sent, the rest
// the redirect. GoogleOAuth::Error is the only refusal allowed. A code that
// is read must be non-empty, the redirect must carry the sent state, and the
// token request made with the code must carry it back intact in its form
// body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/sign_in/GoogleOAuth.hpp"
#include "platform/core/ParsedURL.hpp"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the form body writes upper-case hexadecimal only
}

// The value of the body's "code" pair, percent-decoded; nothing when the
// body is not what the form encoding writes.
std::optional<std::string> formCode(const std::string& body) {
  const std::size_t start = body.find("&code=");
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = body.find('&', start + 6);
  if (end == std::string::npos) return std::nullopt;
  std::string decoded;
  for (std::size_t i = start + 6; i < end; ++i) {
    if (body[i] != '%') {
      decoded.push_back(body[i]);
      continue;
    }
    if (i + 2 >= end) return std::nullopt;
    const int high = hexValue(body[i + 1]);
    const int low = hexValue(body[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view state = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  const std::string_view callback = newline == std::string_view::npos ? input : input.substr(newline + 1);

  std::string code;
  try {
    code = vesk::GoogleOAuth::code(callback, state);
  } catch (const vesk::GoogleOAuth::Error&) {
    return 0;
  }
  if (code.empty()) std::abort();
  const std::optional<vesk::platform::ParsedURL> parsed = vesk::platform::ParsedURL::parse(callback);
  if (!parsed) std::abort();
  bool carriesState = false;
  for (const auto& item : parsed->queryItems()) {
    if (item.name == "state") {
      carriesState = item.value == std::string(state);
      break;
    }
  }
  if (!carriesState) std::abort();

  const vesk::platform::HTTPRequest request = vesk::GoogleOAuth::tokenRequest("id.example", code, "v", "r");
  if (!request.body || formCode(vesk::platform::string(*request.body)) != code) std::abort();
  return 0;
}
