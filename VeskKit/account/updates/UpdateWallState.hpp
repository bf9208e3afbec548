#pragma once

// Whether the update wall stands in front of the app: hidden, or blocking
// with the action its button takes.

#include <optional>
#include <ostream>

#include "VeskKit/account/updates/WallAction.hpp"

namespace vesk {

class UpdateWallState {
 public:
  enum class Kind { hidden, blocking };

  static UpdateWallState hidden() { return UpdateWallState(Kind::hidden, std::nullopt); }
  static UpdateWallState blocking(WallAction action) { return UpdateWallState(Kind::blocking, action); }

  Kind kind() const { return kind_; }
  bool isBlocking() const { return kind_ == Kind::blocking; }
  // The action of blocking; nothing when hidden.
  std::optional<WallAction> action() const { return action_; }

  friend bool operator==(const UpdateWallState&, const UpdateWallState&) = default;

 private:
  UpdateWallState(Kind kind, std::optional<WallAction> action) : kind_(kind), action_(action) {}

  Kind kind_;
  std::optional<WallAction> action_;
};

// "hidden", "blocking(openAppStore)".
std::ostream& operator<<(std::ostream& out, const UpdateWallState& state);

// blocking(openAppStore) when an upgrade is required, else hidden.
UpdateWallState updateWallState(bool requiresUpgrade);

}  // namespace vesk
