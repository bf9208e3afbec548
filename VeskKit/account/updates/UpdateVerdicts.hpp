#pragma once

// The two update prompts as an account document decides them for this
// client's component (APPLE_COMPONENT_ID), compared by version triples:
// names that are not three numbers, and a missing component, hide both.
// Free functions beside the document rather than members of it, so the
// document knows nothing of the prompts.

#include <string_view>

#include "VeskKit/account/document/MeResponse.hpp"
#include "VeskKit/account/updates/UpdateAvailableState.hpp"
#include "VeskKit/account/updates/UpdateWallVerdict.hpp"

namespace vesk {

// The Info.plist key under which the app keeps its store item id, to open
// its store page; nothing in the kit reads it.
inline constexpr std::string_view appStoreItemIDInfoKey = "VeskAppStoreItemID";

// available with the latest name unchanged when it is above ownVersionName;
// hidden otherwise.
UpdateAvailableState appleUpdateAvailableVerdict(const MeResponse& me, std::string_view ownVersionName);

// The state of the wall (blocking when ownVersionName is below the minimum
// supported name) and its target: the latest name, or the minimum name when
// the latest is empty; the target is set whatever the state.
UpdateWallVerdict appleUpdateWallVerdict(const MeResponse& me, std::string_view ownVersionName);

}  // namespace vesk
