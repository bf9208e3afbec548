#pragma once

// Why a pending, approve or deny call failed, for the approval screen. There
// is no offline case: these calls report every failure to be answered as
// unreachable.

#include <ostream>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk {

enum class [[nodiscard]] CrossDeviceFailure {
  unreachable,
  signedOut,
  notFound,
  expired,
  alreadyUsed,
  deviceLimit,
  alreadyRegistered,
  rateLimited,
  invalidCode,
  refused,
};

// A refusal by its status and, for 409 only, the word of its error body
// ({"error": word}, read with a plain JSON decoder; a body that does not
// read as one has the empty word). Words compare exactly.
//   401 signedOut        404 notFound        410 expired
//   409 "already_paired" alreadyUsed
//   409 "device_limit_reached" deviceLimit
//   409 any other word, or none: alreadyRegistered
//   429 rateLimited      400 invalidCode     anything else refused
CrossDeviceFailure classifyCrossDeviceFailure(int status, platform::ByteView body);

// The case's name, "alreadyUsed".
std::string_view name(CrossDeviceFailure failure);
std::ostream& operator<<(std::ostream& out, CrossDeviceFailure failure);

}  // namespace vesk
