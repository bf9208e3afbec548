#pragma once

// Why a referral call failed, for the referral screen: no answer, signed
// out (401), or any other refusal, an unreadable answer included.

#include <ostream>
#include <string_view>

namespace vesk {

enum class [[nodiscard]] ReferralFailure { unreachable, signedOut, refused };

// The case's name, "signedOut".
std::string_view name(ReferralFailure failure);
std::ostream& operator<<(std::ostream& out, ReferralFailure failure);

}  // namespace vesk
