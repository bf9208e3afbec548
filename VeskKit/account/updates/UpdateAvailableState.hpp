#pragma once

// The update offer: available with the version name to show, or hidden.

#include <optional>
#include <ostream>
#include <string>

namespace vesk {

class UpdateAvailableState {
 public:
  static UpdateAvailableState hidden() { return UpdateAvailableState(std::nullopt); }
  static UpdateAvailableState available(std::string targetVersionName) {
    return UpdateAvailableState(std::move(targetVersionName));
  }

  bool isAvailable() const { return targetVersionName_.has_value(); }
  // The name of available; nothing when hidden.
  const std::optional<std::string>& targetVersionName() const { return targetVersionName_; }
  // The settings entry carries a dot exactly while an update is available.
  bool showsGearDot() const { return isAvailable(); }

  friend bool operator==(const UpdateAvailableState&, const UpdateAvailableState&) = default;

 private:
  explicit UpdateAvailableState(std::optional<std::string> target) : targetVersionName_(std::move(target)) {}

  std::optional<std::string> targetVersionName_;
};

// "hidden", "available(2.10.0)".
std::ostream& operator<<(std::ostream& out, const UpdateAvailableState& state);

}  // namespace vesk
