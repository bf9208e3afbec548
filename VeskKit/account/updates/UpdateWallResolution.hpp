#pragma once

// What the app's wall resolver gives: a verdict, or why there is none.

#include <optional>
#include <variant>

#include "VeskKit/account/updates/UpdateWallUndetermined.hpp"
#include "VeskKit/account/updates/UpdateWallVerdict.hpp"

namespace vesk {

class UpdateWallResolution {
 public:
  static UpdateWallResolution determined(UpdateWallVerdict verdict) { return UpdateWallResolution(std::move(verdict)); }
  static UpdateWallResolution undetermined(UpdateWallUndetermined reason) { return UpdateWallResolution(reason); }

  // The verdict of determined; nothing otherwise.
  std::optional<UpdateWallVerdict> verdict() const {
    if (const auto* verdict = std::get_if<UpdateWallVerdict>(&value_)) return *verdict;
    return std::nullopt;
  }
  // The reason of undetermined; nothing otherwise.
  std::optional<UpdateWallUndetermined> reason() const {
    if (const auto* reason = std::get_if<UpdateWallUndetermined>(&value_)) return *reason;
    return std::nullopt;
  }

  friend bool operator==(const UpdateWallResolution&, const UpdateWallResolution&) = default;

 private:
  explicit UpdateWallResolution(std::variant<UpdateWallVerdict, UpdateWallUndetermined> value)
      : value_(std::move(value)) {}

  std::variant<UpdateWallVerdict, UpdateWallUndetermined> value_;
};

}  // namespace vesk
