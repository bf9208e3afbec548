#pragma once

// The codec of the messages between the app and its packet-tunnel provider:
// small JSON documents of version 1, refused when longer than 65536 bytes.
// The channel that carries the bytes belongs to the VPN system.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/JSON.hpp"

namespace vesk::TunnelIPC {

inline constexpr int version = 1;
inline constexpr std::int64_t maxMessageBytes = 65536;

// Why a message could not be read.
class CodecError : public std::exception {
 public:
  enum class Kind { tooLarge, malformed };

  // The message was longer than maxMessageBytes; carries its length.
  static CodecError tooLarge(std::int64_t bytes) { return CodecError(Kind::tooLarge, bytes); }
  // The bytes are not a valid message of the expected type.
  static CodecError malformed() { return CodecError(Kind::malformed, 0); }

  Kind kind() const { return kind_; }
  // The length a tooLarge error carries; nothing for malformed.
  std::optional<std::int64_t> bytes() const {
    return kind_ == Kind::tooLarge ? std::optional<std::int64_t>(bytes_) : std::nullopt;
  }

  const char* what() const noexcept override;

  friend bool operator==(const CodecError& a, const CodecError& b) {
    return a.kind_ == b.kind_ && a.bytes_ == b.bytes_;
  }

 private:
  CodecError(Kind kind, std::int64_t bytes) : kind_(kind), bytes_(bytes) {}

  Kind kind_;
  std::int64_t bytes_;
};

// The value as compact JSON, dates as RFC 3339 text with milliseconds. The
// size limit is the reader's alone. Throws the encoder's own errors.
template <class T>
std::string encode(const T& value) {
  return VeskJSON::encoder().encode(value);
}

// Reads a message of type T. Throws CodecError::tooLarge, before anything is
// parsed, for more than maxMessageBytes bytes (exactly that many pass), and
// CodecError::malformed for anything that does not decode.
template <class T>
T decode(std::string_view bytes) {
  if (static_cast<std::int64_t>(bytes.size()) > maxMessageBytes) {
    throw CodecError::tooLarge(static_cast<std::int64_t>(bytes.size()));
  }
  try {
    return VeskJSON::decoder().decode<T>(bytes);
  } catch (const platform::json::DecodingError&) {
    throw CodecError::malformed();
  }
}

}  // namespace vesk::TunnelIPC
