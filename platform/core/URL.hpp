#pragma once

// An absolute web address. The text is kept exactly as it was given (or as
// appendingPathComponent built it) and is what absoluteString() and equality
// use; the components are read by RFC 3986 (uriparser, which brings no
// network library into the programs that hold addresses).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

// The bytes that percent-encoding keeps as they are; every other byte is
// written as "%XX".
class URLCharacterSet {
 public:
  // The set of exactly the characters of `characters`.
  constexpr explicit URLCharacterSet(std::string_view characters) {
    for (const char c : characters) allowed_[static_cast<unsigned char>(c)] = true;
  }

  constexpr bool contains(unsigned char c) const { return allowed_[c]; }

  // What a URL's path may hold unescaped: letters, digits and
  // "!$&'()*+,-./:;=@_~".
  static constexpr URLCharacterSet urlPathAllowed() {
    return URLCharacterSet(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        "!$&'()*+,-./:;=@_~");
  }

 private:
  std::array<bool, 256> allowed_{};
};

// `text` as exactly one path segment, to be joined after a "/": the bytes of
// `allowed` kept as they are, "/" (even when `allowed` holds it) and every
// other byte as "%XX" with upper-case hex digits. A text that is exactly
// "." or ".." is written "%2E" or "%2E%2E", so a segment can never climb out
// of the path it is joined to; a dot inside a longer text stays. The result
// is already encoded: it goes into a URL's text as it is, never through a
// path encoder again.
std::string percentEncodedPathSegment(std::string_view text, const URLCharacterSet& allowed);

// Whether a well-formed escape ("%" and two hexadecimal digits of either
// case) begins at `at` (which must lie inside `text`).
bool isPercentEscape(std::string_view text, std::size_t at);

// Every well-formed escape as the byte it spells; a "%" without two digits
// after it stays as written.
std::string percentDecoded(std::string_view text);

class URL {
 public:
  // An absolute address in the "scheme://authority/path" form with a host
  // (a "file:" address may leave it out: "file:///tmp"), or nothing for a
  // relative one, an empty text, one without "//" such as "mailto:"
  // addresses, one whose host holds anything but letters, digits, "-", ".",
  // "_" and "~" (escapes decoded) or a bracketed IP address, one whose port
  // is above 65535, or one holding a character that cannot appear in a URL
  // (blanks, control characters, non-ASCII bytes, `"<>\^`{|}`). Outside the
  // host, "[", "]", a "%" that starts no escape and a second "#" are taken
  // as they are.
  static std::optional<URL> parse(std::string_view text);

  const std::string& absoluteString() const { return text_; }

  // The scheme as written ("https").
  std::string scheme() const;
  // The host without brackets or port, its escapes decoded; empty when the
  // address has none (and for every "file:" address).
  std::string host() const;
  // The port only when the address spells one out.
  std::optional<int> port() const;
  // The path, percent-decoded; empty when the address has none.
  std::string path() const;
  // The path exactly as written, still percent-encoded (what is sent on
  // the wire); empty when the address has none.
  std::string percentEncodedPath() const;
  // The query after "?", still percent-encoded; nothing when there is no "?".
  std::optional<std::string> query() const;

  // The address with one more path segment, encoded by
  // percentEncodedPathSegment with the path characters: "/", "?", "#", "%"
  // and everything outside the path characters are escaped, and a segment of
  // "." or ".." is escaped too. Query and fragment stay.
  URL appendingPathComponent(std::string_view segment) const;
  // The same with only the bytes of `allowed` kept ("/" never is), for a
  // service whose paths give meaning to more of the path characters.
  URL appendingPathComponent(std::string_view segment, const URLCharacterSet& allowed) const;

  friend bool operator==(const URL&, const URL&) = default;

 private:
  explicit URL(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace vesk::platform
