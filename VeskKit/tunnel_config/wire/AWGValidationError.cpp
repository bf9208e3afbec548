#include "VeskKit/tunnel_config/wire/AWGValidationError.hpp"

#include <ostream>

namespace vesk {

std::string AWGValidationError::description() const {
  return "awgparams: " + field + " " + why;
}

std::ostream& operator<<(std::ostream& os, const AWGValidationError& error) {
  return os << error.description();
}

}  // namespace vesk
