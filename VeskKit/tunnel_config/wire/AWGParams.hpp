#pragma once

// The nine AmneziaWG obfuscation parameters of a connect answer. They are
// secret: the description and the mirror never show them. Decoding checks
// JSON types only; validate() applies the bounds of AWGRange.
//
// JSON form: all nine required, written "jc", "jmin", "jmax", "s1", "s2",
// "h1", "h2", "h3", "h4".

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "VeskKit/tunnel_config/wire/AWGValidationError.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"

namespace vesk {

struct AWGParams {
  std::int64_t jc;    // junk packet count
  std::int64_t jmin;  // minimum junk packet size
  std::int64_t jmax;  // maximum junk packet size
  std::int64_t s1;    // junk added to the handshake initiation
  std::int64_t s2;    // junk added to the handshake response
  std::int64_t h1;    // magic headers
  std::int64_t h2;
  std::int64_t h3;
  std::int64_t h4;

  AWGParams(std::int64_t jc, std::int64_t jmin, std::int64_t jmax, std::int64_t s1, std::int64_t s2, std::int64_t h1,
            std::int64_t h2, std::int64_t h3, std::int64_t h4)
      : jc(jc), jmin(jmin), jmax(jmax), s1(s1), s2(s2), h1(h1), h2(h2), h3(h3), h4(h4) {}

  // Nothing when every parameter is in range and the four headers differ;
  // otherwise the first failure: Jc, Jmin, Jmax (its range, then not below
  // Jmin), S1, S2, then H1 to H4 each below and above its range, and only
  // when all four are in range the first equal pair in the order (H1,H2),
  // (H1,H3), (H1,H4), (H2,H3), (H2,H4), (H3,H4), reported on the later one
  // as "duplicates" the earlier.
  std::optional<AWGValidationError> validate() const;

  // "AWGParams(<redacted: 9 obfuscation parameters>)".
  static std::string description();
  static std::string debugDescription() { return description(); }
  // One child, "values", holding "<redacted>".
  static platform::Mirror customMirror();

  friend bool operator==(const AWGParams&, const AWGParams&) = default;
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const AWGParams& params);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<AWGParams> {
  static AWGParams decode(const Decoder& d);
  static Value encode(const AWGParams& params, const Encoder& e);
};

}  // namespace vesk::platform::json
