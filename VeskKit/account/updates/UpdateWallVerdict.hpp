#pragma once

// The wall as an account document decides it: its state and the version it
// asks for (set whether or not it blocks).

#include <string>

#include "VeskKit/account/updates/UpdateWallState.hpp"

namespace vesk {

struct [[nodiscard]] UpdateWallVerdict {
  UpdateWallState state = UpdateWallState::hidden();
  std::string targetVersionName;

  friend bool operator==(const UpdateWallVerdict&, const UpdateWallVerdict&) = default;
};

}  // namespace vesk
