/*
 * Builds widget entries from the stored snapshot or from a sample. The host's requests end in
 * `liveEntry` or `previewEntry`, and both go through `VeskWidgetEntry::make`, which adopts the
 * accent before resolving the presentation.
 */
#include "VeskWidgets/VeskWidgetProvider.hpp"

#include "VeskKit/foundations/VeskPreferences.hpp"
#include "VeskKit/foundations/VeskPreferencesStore.hpp"
#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {

namespace {

std::optional<WidgetSnapshot> storedSnapshot() {
  const auto defaults = WidgetSnapshotStore::shared();
  if (!defaults) return std::nullopt;
  return WidgetSnapshotStore::read(*defaults);
}

// With no store or no readable snapshot, the entry shows the signed-out state dated `now`.
VeskWidgetEntry liveEntry(Date now) {
  return VeskWidgetEntry::make(storedSnapshot().value_or(WidgetSnapshot::signedOut(now, std::nullopt)), now);
}

VeskWidgetEntry previewEntry(Date now) {
  return VeskWidgetEntry::make(VeskWidgetProvider::sampleSnapshot(now), now);
}

}  // namespace

VeskWidgetEntry VeskWidgetEntry::make(const WidgetSnapshot& snapshot, Date date) {
  const VeskAccent accent = snapshot.accent.value_or(VeskPreferences::defaults().accent);
  // This blocks until the main queue has run the block, so a thread the main queue is itself
  // waiting for must not call it: both would wait forever.
  platform::runSynchronously(platform::MainQueue::shared(),
                             [accent] { VeskPreferencesStore::shared().adoptAccent(accent); });
  return VeskWidgetEntry{date, WidgetPresentation::resolve(snapshot)};
}

WidgetSnapshot VeskWidgetProvider::sampleSnapshot(Date date) {
  WidgetSnapshot sample;
  sample.status = TunnelStateKind::connected;
  sample.city = "Falkenstein";
  sample.country = "Germany";
  sample.countryCode = "DE";
  sample.plan = WidgetSnapshot::Plan::subscribed;
  sample.signedIn = true;
  sample.updatedAt = date;
  // Copied even when the stored accent is empty; `make` then falls back to the default one.
  if (const auto stored = storedSnapshot()) sample.accent = stored->accent;
  return sample;
}

VeskWidgetEntry VeskWidgetProvider::placeholder(const Context&) const {
  return previewEntry(Date::now());
}

void VeskWidgetProvider::getSnapshot(const Context& context,
                                     const std::function<void(VeskWidgetEntry)>& completion) const {
  const Date now = Date::now();
  completion(context.isPreview ? previewEntry(now) : liveEntry(now));
}

// The timeline holds a single entry and asks for no later reload, so it stays as it is until
// something else triggers a new request.
void VeskWidgetProvider::getTimeline(const Context&,
                                     const std::function<void(platform::Timeline<VeskWidgetEntry>)>& completion) const {
  completion(platform::Timeline<VeskWidgetEntry>{{liveEntry(Date::now())}, platform::TimelineReloadPolicy::never});
}

}  // namespace vesk
