#pragma once

// Why a set of AmneziaWG parameters was refused: the parameter ("Jc", "Jmin",
// "Jmax", "S1", "S2", "H1" to "H4") and the reason. Neither text ever holds a
// parameter's value.

#include <iosfwd>
#include <string>
#include <utility>

namespace vesk {

struct AWGValidationError {
  std::string field;
  std::string why;

  AWGValidationError(std::string field, std::string why) : field(std::move(field)), why(std::move(why)) {}

  // "awgparams: " + field + " " + why, e.g. "awgparams: Jc below min".
  std::string description() const;

  friend bool operator==(const AWGValidationError&, const AWGValidationError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const AWGValidationError& error);
};

}  // namespace vesk
