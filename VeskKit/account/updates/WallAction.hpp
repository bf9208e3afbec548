#pragma once

// What the update wall lets the user do: its one button opens the app's
// store page.

#include <ostream>
#include <string_view>

namespace vesk {

enum class WallAction { openAppStore };

// The case's name, "openAppStore".
std::string_view name(WallAction action);
std::ostream& operator<<(std::ostream& out, WallAction action);

}  // namespace vesk
