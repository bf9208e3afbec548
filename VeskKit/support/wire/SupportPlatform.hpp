#pragma once

// The platform word a contact request carries. Every Apple platform, the
// Mac included, sends the same word.

#include <string_view>

namespace vesk::SupportPlatform {

inline constexpr std::string_view apple = "ios";

}  // namespace vesk::SupportPlatform
