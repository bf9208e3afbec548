#pragma once

// What the rooms take from the app's shared state: the accent the widget
// entry adopted and the bundle of the language the override picks. The host
// reads them once per render, on the main queue, and hands them down in the
// drawing environment under RoomSettingsKey; the rooms read them from there
// while they lay out, never from the shared stores themselves.

#include <memory>
#include <utility>

#include "VeskKit/foundations/VeskAccent.hpp"
#include "platform/draw/View.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {

struct RoomSettings {
  RoomSettings() = default;
  explicit RoomSettings(VeskAccent accent, std::shared_ptr<const platform::Bundle> language = nullptr)
      : accent(accent), language(std::move(language)) {}

  VeskAccent accent = defaultVeskAccent;
  // The language folder texts are looked up in; null for the main bundle.
  std::shared_ptr<const platform::Bundle> language;

  // `language`, else the main bundle.
  const platform::Bundle& bundle() const;

  // The shared preferences' accent and the shared language override's
  // bundle, read on the main queue (in line when called there, else by
  // waiting for the main queue to read them).
  static RoomSettings shared();
};

// The environment key the rooms read their settings under; where nothing set
// them, the default accent and the main bundle.
struct RoomSettingsKey {
  using Value = RoomSettings;
  static RoomSettings defaultValue() { return {}; }
};

}  // namespace vesk
