#pragma once

// The one framing of an arbitrary network answer in a fuzz input, shared by
// the targets that hand answers to real control-plane calls through
// FixedTransport:
//
//   two bytes of status (big-endian, modulo 1000),
//   with a date: one byte of "Date" length and the "Date" text,
//   one byte of nonce length (255: no "X-Vesk-Server-Nonce") and the nonce,
//   then the body.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPResponse.hpp"

namespace vesk::fuzzing {

// Up to `count` bytes from the front of `input`, taken off it.
inline std::string_view take(std::string_view& input, std::size_t count) {
  const std::string_view part = input.substr(0, std::min(count, input.size()));
  input.remove_prefix(part.size());
  return part;
}

struct FuzzAnswer {
  enum class Framing { withoutDate, withDate };

  int status = 0;
  std::string date;  // empty: no "Date" header
  std::optional<std::string> nonce;
  std::string body;

  // The answer as the transport hands it over.
  platform::HTTPResponse response() const {
    platform::HTTPResponse answer;
    answer.statusCode = status;
    answer.body = platform::bytes(body);
    if (!date.empty()) answer.headers.set("Date", date);
    if (nonce) answer.headers.set("X-Vesk-Server-Nonce", *nonce);
    return answer;
  }

  // The answer the input frames; nothing when it is too short to hold the
  // status and the length bytes.
  static std::optional<FuzzAnswer> read(std::string_view input, Framing framing) {
    const bool withDate = framing == Framing::withDate;
    if (input.size() < (withDate ? 4u : 3u)) return std::nullopt;
    FuzzAnswer answer;
    answer.status = ((static_cast<unsigned char>(input[0]) << 8) | static_cast<unsigned char>(input[1])) % 1000;
    input.remove_prefix(2);
    if (withDate) {
      answer.date = std::string(take(input, static_cast<unsigned char>(input.front()) + std::size_t{1}).substr(1));
      if (input.empty()) return std::nullopt;
    }
    const std::size_t nonceLength = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    if (nonceLength != 255) answer.nonce = std::string(take(input, nonceLength));
    answer.body = std::string(input);
    return answer;
  }
};

}  // namespace vesk::fuzzing
