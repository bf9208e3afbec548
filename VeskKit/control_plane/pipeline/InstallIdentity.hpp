#pragma once

// A random identifier of this installation of the app, kept in the user's
// defaults under "vesk.installID" until they are erased.

#include <string>
#include <string_view>

#include "platform/store/UserDefaults.hpp"

namespace vesk {

struct InstallIdentity {
  InstallIdentity() = delete;

  static constexpr std::string_view defaultsKey = "vesk.installID";

  // The stored identifier, as stored (whatever its letter case), when it is
  // a UUID other than the all-zero one; otherwise a new random UUID in lower
  // case, stored and returned.
  static std::string current(platform::UserDefaults& defaults);
};

}  // namespace vesk
