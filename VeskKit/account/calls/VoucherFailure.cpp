#include "VeskKit/account/calls/VoucherFailure.hpp"

namespace vesk {

std::string_view name(VoucherFailure failure) {
  switch (failure) {
    case VoucherFailure::invalidCode: return "invalidCode";
    case VoucherFailure::offline: return "offline";
    case VoucherFailure::unreachable: return "unreachable";
    case VoucherFailure::signedOut: return "signedOut";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, VoucherFailure failure) { return out << name(failure); }

}  // namespace vesk
