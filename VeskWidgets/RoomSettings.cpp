/*
 * Reads the accent and the language bundle together in one main-queue step, and chooses the bundle
 * for text lookups.
 */
#include "VeskWidgets/RoomSettings.hpp"

#include "VeskKit/foundations/LanguageOverride.hpp"
#include "VeskKit/foundations/VeskPreferencesStore.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {

// The reference to a language bundle is valid only while some owner keeps it alive.
const platform::Bundle& RoomSettings::bundle() const { return language ? *language : *platform::Bundle::main(); }

RoomSettings RoomSettings::shared() {
  // Both stores belong to the main queue.
  return platform::runSynchronously(platform::MainQueue::shared(), [] {
    return RoomSettings{VeskPreferencesStore::shared().preferences().accent, LanguageOverride::shared()->bundle()};
  });
}

}  // namespace vesk
