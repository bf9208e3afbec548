#pragma once

// Why a voucher was not redeemed, for the voucher screen: the control plane
// refused the code (any refusal but 401, or an unreadable answer), the
// device is offline, no answer came for another reason, or the session is
// signed out (401).

#include <ostream>
#include <string_view>

namespace vesk {

enum class [[nodiscard]] VoucherFailure { invalidCode, offline, unreachable, signedOut };

// The case's name, "invalidCode".
std::string_view name(VoucherFailure failure);
std::ostream& operator<<(std::ostream& out, VoucherFailure failure);

}  // namespace vesk
