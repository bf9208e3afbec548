/*
 * Turns the parts of a request into one canonical byte string and signs it with the device key.
 * sign() calls buildCanonical(), which refuses non-ASCII methods and hosts, normalises both and
 * digests the body, and then encodes the key's signature for the headers. The nonce and the
 * seconds go into the headers exactly as they were signed, so the receiver can rebuild the same
 * bytes. Any change to order, case or separators here makes signatures fail against a server that
 * keeps the present form.
 */
#include "VeskKit/control_plane/pipeline/DPoP.hpp"

#include <algorithm>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "platform/core/Text.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk::DPoP {

namespace {

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// below 0x80.
bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

platform::HTTPHeaders Headers::headerFields() const {
  platform::HTTPHeaders fields;
  fields.set(Header::signature, signatureBase64URL);
  fields.set(Header::nonce, nonce);
  fields.set(Header::timestamp, timestamp);
  return fields;
}

CanonicalizationError::CanonicalizationError(Kind kind, std::string value)
    : kind_(kind), value_(std::move(value)) {
  if (kind == Kind::nonASCIIMethod) {
    description_ = "DPoP: non-ASCII HTTP method " + platform::text::quotedDebug(value_) +
                   ". HTTP methods are ASCII tokens (RFC 9110, section 9), and client and server do not agree "
                   "byte for byte on how non-ASCII text is upper-cased, so a signature over it would not verify.";
  } else {
    description_ = "DPoP: non-ASCII host " + platform::text::quotedDebug(value_) +
                   ". The Host header carries the ASCII (punycode) form, so the server could not reproduce a "
                   "signature over the Unicode form: sign the host the URL carries, written in its ASCII form "
                   "(a host written percent-encoded in the URL's authority comes back as Unicode).";
  }
}

CanonicalizationError CanonicalizationError::nonASCIIMethod(std::string method) {
  return CanonicalizationError(Kind::nonASCIIMethod, std::move(method));
}

CanonicalizationError CanonicalizationError::nonASCIIHost(std::string host) {
  return CanonicalizationError(Kind::nonASCIIHost, std::move(host));
}

// An IPv6 address must come in brackets, because the port cut goes by the last colon: a bare
// "2001:db8::1" would become "2001:db8:".
std::string canonicalHost(std::string_view host) {
  std::string text(host);
  std::transform(text.begin(), text.end(), text.begin(), asciiLower);
  // "[2001:db8::1]:443" loses ":443", as no "]" follows its last colon, and the bracket steps
  // leave "2001:db8::1". In "[2001:db8::1]" a "]" does follow, so nothing is cut here.
  if (const auto colon = text.rfind(':'); colon != std::string::npos && text.find(']', colon) == std::string::npos) {
    text.erase(colon);
  }
  if (!text.empty() && text.front() == '[') text.erase(0, 1);
  if (!text.empty() && text.back() == ']') text.pop_back();
  return text;
}

// Escapes nothing itself; both parts must already be in the form that goes on the wire.
std::string pathWithQuery(std::string_view escapedPath, std::string_view rawQuery) {
  std::string out(escapedPath);
  if (!rawQuery.empty()) {
    out += '?';
    out += rawQuery;
  }
  return out;
}

platform::Bytes buildCanonical(std::string_view method, std::string_view host, std::string_view pathQuery,
                               std::string_view nonce, std::int64_t unixSeconds, platform::ByteView body) {
  // Both checks come before any text is built, since the case mapping below changes ASCII letters
  // only.
  if (!isASCII(method)) throw CanonicalizationError::nonASCIIMethod(std::string(method));
  if (!isASCII(host)) throw CanonicalizationError::nonASCIIHost(std::string(host));
  std::string upperMethod(method);
  std::transform(upperMethod.begin(), upperMethod.end(), upperMethod.begin(), asciiUpper);

  std::string text;
  text += versionTag;
  text += '\n';
  text += upperMethod;
  text += '\n';
  text += canonicalHost(host);
  text += '\n';
  // Copied untouched, because escaping it again or reordering the query would sign something other
  // than what is sent.
  text += pathQuery;
  text += '\n';
  text += nonce;
  text += '\n';
  text += std::to_string(unixSeconds);
  text += '\n';
  // The digest line is present even for an empty body, which keeps the number of lines fixed, and
  // no line feed follows it.
  text += platform::hexString(platform::SHA256::hash(body));
  return platform::bytes(text);
}

Headers sign(const DeviceKey& key, std::string_view method, std::string_view host, std::string_view pathQuery,
             std::string_view nonce, std::int64_t unixSeconds, platform::ByteView body) {
  const platform::Bytes canonical = buildCanonical(method, host, pathQuery, nonce, unixSeconds, body);
  const platform::Bytes signature = key.sign(canonical);
  // The seconds are formatted by the same call as in buildCanonical(), so header and signed line
  // agree.
  return Headers{Base64URL::encodeNoPad(signature), std::string(nonce), std::to_string(unixSeconds)};
}

}  // namespace vesk::DPoP
