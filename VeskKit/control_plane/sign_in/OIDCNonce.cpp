/*
 * Makes one-time sign-in nonces and recomputes the digest of a raw one. Both paths end in
 * digestText, which hashes the decoded bytes, so a digest computed later from the raw text alone
 * matches the one made with it.
 */
#include "VeskKit/control_plane/sign_in/OIDCNonce.hpp"

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/sign_in/SecureRandomBytes.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk {

namespace {

std::string digestText(platform::ByteView bytes) {
  const platform::SHA256Digest digest = platform::SHA256::hash(bytes);
  return Base64URL::encodeNoPad(digest);
}

}  // namespace

const char* OIDCNonce::Error::what() const noexcept {
  return kind_ == Kind::notBase64URL ? "notBase64URL" : "tooShort";
}

OIDCNonce::Nonce OIDCNonce::make() {
  const platform::Bytes bytes = secureRandomBytes(32);
  return {Base64URL::encodeNoPad(bytes), digestText(bytes)};
}

std::string OIDCNonce::digest(std::string_view raw) {
  const std::optional<platform::Bytes> bytes = base64urlDecode(raw);
  if (!bytes) throw Error::notBase64URL();
  // The limit counts decoded bytes, not characters: 20 characters decode to 15 bytes and are
  // refused, 22 decode to 16 and pass.
  if (bytes->size() < minimumRawBytes) throw Error::tooShort();
  return digestText(*bytes);
}

std::string OIDCNonce::base64url(platform::ByteView bytes) { return Base64URL::encodeNoPad(bytes); }

std::optional<platform::Bytes> OIDCNonce::base64urlDecode(std::string_view text) { return Base64URL::decodeNoPad(text); }

}  // namespace vesk
