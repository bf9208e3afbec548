#pragma once

// A URI reference (RFC 3986) split into its parts, as the platform's URL
// components read a text: for outside text such as a scanned link, which is
// looked at part by part and never sent anywhere. Nothing is normalised: the
// scheme and host keep their letter case, the path keeps its dot segments,
// and a query item's name and value are percent-decoded but "+" stays "+".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

struct URLQueryItem {
  std::string name;
  // Nothing for an item without "=" ("?code"); empty for "?code=". Also
  // nothing when the decoded value is not UTF-8.
  std::optional<std::string> value;

  friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

struct ParsedURL {
  // As written; nothing for a relative reference.
  std::optional<std::string> scheme;
  // The parts of the authority, present only when the text has one ("//").
  // User and password are percent-decoded, and present when written even if
  // empty ("https://@host" has an empty user). The host is percent-decoded
  // (an IPv6 literal keeps its brackets) and may be empty ("file:///x").
  // The port is the digits as written, present (possibly empty) whenever a
  // ":" follows the host.
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> host;
  std::optional<std::string> port;
  // Still percent-encoded; empty when there is none.
  std::string path;
  // After "?", still percent-encoded; nothing when there is no "?".
  std::optional<std::string> query;
  // After "#", still percent-encoded; nothing when there is no "#".
  std::optional<std::string> fragment;

  // Nothing when the text is not a URI reference: a character outside the
  // URI characters anywhere (blanks, control characters, non-ASCII bytes,
  // `"<>\^`{|}`), a "%" not followed by two hexadecimal digits, a scheme
  // that does not start with a letter, a ":" in the first segment of a
  // relative path, or an authority part holding a character it may not.
  static std::optional<ParsedURL> parse(std::string_view text);

  // The query split at "&", each piece at its first "=": "a=1&b&c=" gives
  // a with "1", b with no value and c with "". None without a query or with
  // an empty one.
  std::vector<URLQueryItem> queryItems() const;

  friend bool operator==(const ParsedURL&, const ParsedURL&) = default;
};

}  // namespace vesk::platform
