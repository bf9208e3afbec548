#include "VeskKit/tunnel_config/wire/RealityValidationError.hpp"

#include <ostream>

namespace vesk {

std::string RealityValidationError::description() const {
  return "realityparams: " + field + " " + why;
}

std::ostream& operator<<(std::ostream& os, const RealityValidationError& error) {
  return os << error.description();
}

}  // namespace vesk
