/*
 * Drives VeskWidgetProvider through its three entry points, getSnapshot, getTimeline and
 * placeholder, against a snapshot store in a temporary folder. A test writes a snapshot, or raw
 * bytes, asks for an entry and checks both the presentation and the accent left in the shared
 * preferences store. That accent is a side effect of building an entry and outlives the request,
 * so tests first set a different accent to make the change visible. The last test builds an entry
 * directly, once on a worker thread and once on the test's own.
 */
#include "VeskWidgets/VeskWidgetProvider.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskPreferencesStore.hpp"
#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/support/ConnectedSnapshot.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using platform::PropertyListValue;

// Member order matters: env reads home.path(), so home comes first, and provider is constructed
// once the environment is in place. Destruction runs in reverse, so env goes before the folder it
// names.
class VeskWidgetProviderTest : public ::testing::Test {
 protected:
  // Every request reads the app group under a fresh configuration folder;
  // the shared preferences store stays in memory.
  testing::TemporaryDirectory home;
  testing::ScopedEnvironment env{{{"XDG_CONFIG_HOME", home.path().string()}, {"VESK_UIWALK", "1"}}};
  VeskWidgetProvider provider;
  VeskWidgetProvider::Context context;

  // The tests make the shared store adopt accents: each leaves it with the
  // accent it found.
  VeskAccent accentBefore = VeskAccent::blue;

  void SetUp() override {
    platform::MainQueue::shared();
    // Read before the test body runs, as the shared store is process-wide and TearDown has to put
    // this value back.
    accentBefore = adoptedAccent();
  }
  void TearDown() override { VeskPreferencesStore::shared().adoptAccent(accentBefore); }

  static void store(const WidgetSnapshot& snapshot) {
    WidgetSnapshotStore::write(snapshot, *WidgetSnapshotStore::shared());
  }
  // Skips WidgetSnapshotStore::write and puts the bytes under the store's own key, which lets a
  // test plant content that no WidgetSnapshot would produce.
  static void storeRaw(std::string_view json) {
    WidgetSnapshotStore::shared()->set(WidgetSnapshotStore::key, PropertyListValue::Data(json.begin(), json.end()));
  }
  static VeskAccent adoptedAccent() { return VeskPreferencesStore::shared().preferences().accent; }

  // Expects the completion to run exactly once and before getSnapshot returns, since it captures
  // locals by reference. The preview flag stays in the fixture's context for later calls.
  VeskWidgetEntry snapshotEntry(bool preview) {
    context.isPreview = preview;
    std::optional<VeskWidgetEntry> entry;
    int calls = 0;
    provider.getSnapshot(context, [&](VeskWidgetEntry e) {
      entry = e;
      ++calls;
    });
    EXPECT_EQ(calls, 1);
    return *entry;
  }

  // Like snapshotEntry, needs the completion to be called synchronously; the context keeps
  // whatever preview flag was last set.
  platform::Timeline<VeskWidgetEntry> timeline() {
    std::optional<platform::Timeline<VeskWidgetEntry>> result;
    provider.getTimeline(context, [&](platform::Timeline<VeskWidgetEntry> t) { result = t; });
    return *result;
  }
};

// Elsewhere than the gallery's sample, which shows Falkenstein.
WidgetSnapshot helsinkiTeal(Date updatedAt) {
  // City, country and code are replaced together because the tests compare all three; the
  // remaining fields stay as the connected fixture made them.
  WidgetSnapshot s = testing::connectedSnapshot(updatedAt);
  s.city = "Helsinki";
  s.country = "Finland";
  s.countryCode = "FI";
  return s;
}

TEST_F(VeskWidgetProviderTest, NothingStoredGivesOneSignedOutEntryInTheDefaultAccentNeverReloading) {
  // Pink is neither the default nor what an empty store could supply, so ending on blue proves
  // that the request adopted the default.
  VeskPreferencesStore::shared().adoptAccent(VeskAccent::pink);
  // The entry takes its date from the clock, so it is bracketed between two readings instead of
  // compared with a fixed value.
  const Date before = Date::now();
  const auto t = timeline();
  const Date after = Date::now();
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.policy, platform::TimelineReloadPolicy::never);
  EXPECT_GE(t.entries[0].date, before);
  EXPECT_LE(t.entries[0].date, after);
  const WidgetPresentation& p = t.entries[0].presentation;
  EXPECT_EQ(p.headline, VeskStringKey::widget_status_signed_out);
  EXPECT_FALSE(p.showsArc || p.isProtected);
  EXPECT_EQ(p.action, WidgetPresentation::Action::openApp);
  EXPECT_FALSE(p.city || p.country || p.countryCode);
  EXPECT_EQ(adoptedAccent(), VeskAccent::blue);
}

TEST_F(VeskWidgetProviderTest, StoredTealSnapshotInGalleryAndOutside) {
  const Date hoursAgo = Date::now().addingTimeInterval(-4 * 3600);
  store(helsinkiTeal(hoursAgo));

  const VeskWidgetEntry gallery = snapshotEntry(true);
  // The gallery shows the sample's place, not the stored Helsinki, but still takes its accent from
  // the stored snapshot.
  EXPECT_EQ(gallery.presentation.city, "Falkenstein");
  EXPECT_EQ(gallery.presentation.countryCode, "DE");
  EXPECT_TRUE(gallery.presentation.isProtected);
  EXPECT_EQ(adoptedAccent(), VeskAccent::teal);

  // Moves the accent away from teal again, otherwise the next check would pass on the value left
  // by the gallery request.
  VeskPreferencesStore::shared().adoptAccent(VeskAccent::amber);
  const VeskWidgetEntry live = snapshotEntry(false);
  EXPECT_EQ(live.presentation.headline, VeskStringKey::dt_home_status_connected);
  EXPECT_TRUE(live.presentation.showsArc && live.presentation.isProtected);
  EXPECT_EQ(live.presentation.action, WidgetPresentation::Action::disconnect);
  EXPECT_EQ(live.presentation.city, "Helsinki");
  EXPECT_EQ(live.presentation.country, "Finland");
  EXPECT_EQ(live.presentation.countryCode, "FI");
  // A date from the request is about 14400 s after the snapshot, one copied from it 0 s; the 10800
  // s bound separates the two.
  EXPECT_GT(live.date.timeIntervalSince(hoursAgo), 3 * 3600);  // dated by the request, not the snapshot
  EXPECT_EQ(adoptedAccent(), VeskAccent::teal);

  VeskPreferencesStore::shared().adoptAccent(VeskAccent::amber);
  // The context still says isPreview is false here, so the placeholder shows the sample without
  // depending on that flag.
  EXPECT_EQ(provider.placeholder(context).presentation.city, "Falkenstein");
  EXPECT_EQ(adoptedAccent(), VeskAccent::teal);
}

TEST_F(VeskWidgetProviderTest, UnreadableSnapshotGivesSignedOutLiveEntryAndDefaultAccentSample) {
  // The JSON is well formed, but "yesterday" does not decode as a date. The snapshot is rejected
  // as a whole, so its connected status and its teal accent are both ignored.
  storeRaw(R"({"status":"connected","plan":"subscribed","signedIn":true,"updatedAt":"yesterday","accent":"teal"})");
  EXPECT_EQ(timeline().entries[0].presentation.headline, VeskStringKey::widget_status_signed_out);
  VeskPreferencesStore::shared().adoptAccent(VeskAccent::green);
  const VeskWidgetEntry gallery = snapshotEntry(true);
  EXPECT_EQ(gallery.presentation.city, "Falkenstein");
  EXPECT_EQ(adoptedAccent(), VeskAccent::blue);
}

TEST_F(VeskWidgetProviderTest, EntryBuiltOffTheMainThreadAdoptsTheSameAccent) {
  auto& queue = platform::MainQueue::shared();
  VeskPreferencesStore::shared().adoptAccent(VeskAccent::blue);
  const WidgetSnapshot snapshot = helsinkiTeal(Date(0));

  std::optional<VeskWidgetEntry> offMain;
  std::thread worker([&] {
    // The result is written before stop() is called, so the test's thread keeps running its queue
    // for as long as the entry is being built.
    offMain = VeskWidgetEntry::make(snapshot, Date(1));
    queue.stop();
  });
  queue.run();
  // offMain may be read only after the join, which guarantees that the worker's write is finished
  // and visible.
  worker.join();
  ASSERT_TRUE(offMain.has_value());
  EXPECT_EQ(adoptedAccent(), VeskAccent::teal);

  // Reset so that the teal seen next comes from the build on this thread.
  VeskPreferencesStore::shared().adoptAccent(VeskAccent::blue);
  const VeskWidgetEntry onMain = VeskWidgetEntry::make(snapshot, Date(1));
  EXPECT_EQ(adoptedAccent(), VeskAccent::teal);
  EXPECT_EQ(onMain.presentation, offMain->presentation);
  EXPECT_EQ(onMain.date, offMain->date);
}

}  // namespace
}  // namespace vesk
