#include "VeskKit/account/billing/GiftSessionID.hpp"

namespace vesk {

std::optional<std::string> validatedGiftSessionID(std::string_view sessionID) {
  if (sessionID.empty()) return std::nullopt;
  for (const char c : sessionID) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (!allowed) return std::nullopt;
  }
  return std::string(sessionID);
}

}  // namespace vesk
