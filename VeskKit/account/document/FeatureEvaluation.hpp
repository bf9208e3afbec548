#pragma once

// Whether a feature is on for this app. Features default to on: the control
// plane only ever switches a feature off, per platform and below a build.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/account/document/FeatureView.hpp"

namespace vesk {

// False exactly when `key` is in `features` (keys as they stand) and one of its off rules
// matches: its platform is "*" or equals `platform` as Unicode text (letter
// case counts), and its bound is 0 or `build` is known and below the bound. An
// unknown build is never below a non-zero bound.
bool isFeatureEnabled(std::string_view key, const std::map<std::string, FeatureView>& features,
                      std::string_view platform, std::optional<std::int64_t> build);

}  // namespace vesk
