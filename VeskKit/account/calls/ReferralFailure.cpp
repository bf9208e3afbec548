#include "VeskKit/account/calls/ReferralFailure.hpp"

namespace vesk {

std::string_view name(ReferralFailure failure) {
  switch (failure) {
    case ReferralFailure::unreachable: return "unreachable";
    case ReferralFailure::signedOut: return "signedOut";
    case ReferralFailure::refused: return "refused";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, ReferralFailure failure) { return out << name(failure); }

}  // namespace vesk
