// The check of a Reality block's values before a tunnel is planned from it.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "VeskKit/tunnel_config/wire/RealityConnectBlock.hpp"
#include "platform/core/ICUText.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

namespace {

// A regular expression compiled once; matching from many threads at once is
// safe, because every match runs on a matcher of its own.
class Pattern {
 public:
  explicit Pattern(std::string_view expression) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    // The expressions are fixed texts of this file: one that does not
    // compile is a build fault, not an input to handle.
    const std::optional<icu::UnicodeString> text = platform::icuString(expression);
    if (!text) std::abort();
    pattern_.reset(icu::RegexPattern::compile(*text, 0, where, status));
    if (U_FAILURE(status) || !pattern_) std::abort();
  }

  // True when the expression matches the whole text. Its "$" alone would
  // also match before a final line break, letting "example.com\n" through.
  bool matchesWhole(std::string_view text) const {
    const std::optional<icu::UnicodeString> subject = platform::icuString(text);
    if (!subject) return false;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(*subject, status));
    if (U_FAILURE(status)) return false;
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
  }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

// Each is built on first use; the language makes that initialisation safe
// from any thread.
const Pattern& hostnamePattern() {
  static const Pattern pattern(
      R"(^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)");
  return pattern;
}

const Pattern& uuidPattern() {
  static const Pattern pattern(R"(^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$)");
  return pattern;
}

const Pattern& xhttpPathPattern() {
  static const Pattern pattern(R"(^/[0-9a-f]{16}$)");
  return pattern;
}

bool isKnownXhttpMode(std::string_view mode) {
  return mode == "packet-up" || mode == "stream-up" || mode == "stream-one";
}

bool isURLSafeBase64Byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

constexpr std::size_t maximumServerNameLength = 253;

}  // namespace

std::optional<RealityValidationError> RealityConnectBlock::validate() const {
  if (listenPort <= 0) return RealityValidationError("ListenPort", "below min");
  if (listenPort > 65535) return RealityValidationError("ListenPort", "above max");

  if (sni.empty()) return RealityValidationError("SNI", "empty");
  if (platform::text::graphemeCount(sni) > maximumServerNameLength) return RealityValidationError("SNI", "too long");
  if (!hostnamePattern().matchesWhole(sni)) return RealityValidationError("SNI", "not a valid hostname");

  // Only 32 bytes as unpadded URL-safe base64, 43 characters, pass.
  std::string_view key = serverPubkey;
  bool padded = false;
  for (int i = 0; i < 2 && key.ends_with('='); ++i) {
    key.remove_suffix(1);
    padded = true;
  }
  for (const char c : key) {
    if (!isURLSafeBase64Byte(c)) return RealityValidationError("ServerPubkey", "not valid base64");
  }
  if (key.size() % 4 == 1) return RealityValidationError("ServerPubkey", "not valid base64");
  if (key.size() * 3 / 4 != 32) return RealityValidationError("ServerPubkey", "wrong length");
  if (padded || !x25519PublicKey()) return RealityValidationError("ServerPubkey", "not valid base64");

  if (!uuidPattern().matchesWhole(uuid)) return RealityValidationError("UUID", "not a valid uuid");

  if (!xhttp) return std::nullopt;
  if (!xhttpPathPattern().matchesWhole(xhttp->path)) return RealityValidationError("XhttpPath", "not /<16 hex>");
  if (!isKnownXhttpMode(xhttp->xhttpMode)) return RealityValidationError("XhttpMode", "not a known mode");
  return std::nullopt;
}

}  // namespace vesk
