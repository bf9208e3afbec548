#pragma once

// Why the app's wall resolver reached no verdict: the control plane refused
// with this HTTP status, there is no signed-in device to ask with, the app's
// own version is unreadable, no answer came, or the answer was unreadable.

#include <optional>
#include <ostream>

namespace vesk {

class UpdateWallUndetermined {
 public:
  enum class Kind { controlPlaneRefused, noDeviceIdentity, ownVersionUnreadable, controlPlaneUnreachable,
                    responseUnreadable };

  static UpdateWallUndetermined controlPlaneRefused(int status) {
    return UpdateWallUndetermined(Kind::controlPlaneRefused, status);
  }
  static UpdateWallUndetermined noDeviceIdentity() { return UpdateWallUndetermined(Kind::noDeviceIdentity); }
  static UpdateWallUndetermined ownVersionUnreadable() { return UpdateWallUndetermined(Kind::ownVersionUnreadable); }
  static UpdateWallUndetermined controlPlaneUnreachable() {
    return UpdateWallUndetermined(Kind::controlPlaneUnreachable);
  }
  static UpdateWallUndetermined responseUnreadable() { return UpdateWallUndetermined(Kind::responseUnreadable); }

  Kind kind() const { return kind_; }
  // The status of controlPlaneRefused; nothing otherwise.
  std::optional<int> status() const { return status_; }

  friend bool operator==(const UpdateWallUndetermined&, const UpdateWallUndetermined&) = default;

 private:
  explicit UpdateWallUndetermined(Kind kind, std::optional<int> status = std::nullopt)
      : kind_(kind), status_(status) {}

  Kind kind_;
  std::optional<int> status_;
};

// "controlPlaneRefused(503)", "noDeviceIdentity".
std::ostream& operator<<(std::ostream& out, const UpdateWallUndetermined& reason);

}  // namespace vesk
