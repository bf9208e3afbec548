#pragma once

// Where the app leaves the widget snapshot: the data value under
// "widget.snapshot.v1" in the app group's defaults. The app writes; the
// widget only reads.

#include <memory>
#include <optional>
#include <string_view>

#include "VeskKit/widget_snapshot/WidgetSnapshot.hpp"
#include "platform/store/UserDefaults.hpp"

namespace vesk::WidgetSnapshotStore {

inline constexpr std::string_view appGroup = "group.app.vesk";
inline constexpr std::string_view key = "widget.snapshot.v1";

// The app group's defaults, opened anew on every call (nothing is cached, so
// each read sees what the app wrote last); nothing when the suite cannot be
// opened.
std::shared_ptr<platform::UserDefaults> shared();

// Stores the snapshot's JSON as data under `key`, replacing what was there.
// Its texts are stored as valid UTF-8, ill-formed sequences replaced by
// U+FFFD. A snapshot that still cannot be encoded (a time that is not
// finite) removes the stored one rather than leave an older state to be
// shown as the current one: the widget then shows a signed-out app.
void write(const WidgetSnapshot& snapshot, platform::UserDefaults& defaults);

// The stored snapshot; nothing when there is none, the value is not data, or
// it cannot be decoded.
std::optional<WidgetSnapshot> read(const platform::UserDefaults& defaults);

}  // namespace vesk::WidgetSnapshotStore
