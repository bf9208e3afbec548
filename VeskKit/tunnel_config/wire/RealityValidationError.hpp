#pragma once

// Why a Reality block was refused: the field ("ListenPort", "SNI",
// "ServerPubkey", "UUID", "XhttpPath", "XhttpMode") and the reason. Neither
// text ever holds the field's value: the server name, key and user id are
// secrets.

#include <iosfwd>
#include <string>
#include <utility>

namespace vesk {

struct RealityValidationError {
  std::string field;
  std::string why;

  RealityValidationError(std::string field, std::string why) : field(std::move(field)), why(std::move(why)) {}

  // "realityparams: " + field + " " + why, e.g. "realityparams: SNI empty".
  std::string description() const;

  friend bool operator==(const RealityValidationError&, const RealityValidationError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RealityValidationError& error);
};

}  // namespace vesk
