#pragma once

// The body of a refused support request: {"error": word}. "error" is a
// required string; other members are ignored.

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct SupportErrorEnvelope {
  std::string error;

  explicit SupportErrorEnvelope(std::string error) : error(std::move(error)) {}

  // As Unicode text.
  friend bool operator==(const SupportErrorEnvelope& a, const SupportErrorEnvelope& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportErrorEnvelope> {
  static SupportErrorEnvelope decode(const Decoder& d);
  static Value encode(const SupportErrorEnvelope& envelope, const Encoder& e);
};

}  // namespace vesk::platform::json
