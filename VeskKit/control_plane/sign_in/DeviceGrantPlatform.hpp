#pragma once

// The platform words of television clients, sent in DeviceStartRequest.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vesk::DeviceGrantPlatform {

inline constexpr std::string_view tvAndroid = "tv-android";
inline constexpr std::string_view tvFireTV = "tv-firetv";
inline constexpr std::string_view tvOS = "tvos";

// The three words above; built once, on first use, safely from any thread.
const std::set<std::string, std::less<>>& all();

}  // namespace vesk::DeviceGrantPlatform
