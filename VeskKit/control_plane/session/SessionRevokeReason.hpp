#pragma once

// Why a session is revoked, as the revoke call tells the control plane.

#include <optional>
#include <string_view>

namespace vesk {

enum class SessionRevokeReason { user };

constexpr std::string_view rawValue(SessionRevokeReason reason) {
  switch (reason) {
    case SessionRevokeReason::user: return "user";
  }
  return "user";
}

// Exact, case-sensitive: any other word names no reason.
constexpr std::optional<SessionRevokeReason> sessionRevokeReasonFromRawValue(std::string_view word) {
  if (word == rawValue(SessionRevokeReason::user)) return SessionRevokeReason::user;
  return std::nullopt;
}

}  // namespace vesk
