// The snapshot arrives from another process through the app group: no bytes
// may crash the reader, and whatever it reads must write and read back equal.
// The app's texts may hold any bytes too: whatever they hold, a write must
// store a snapshot that reads back with those texts repaired, never leave the
// older one in place.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"
#include "platform/core/Text.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"

namespace {

void readBack(const std::uint8_t* data, std::size_t size) {
  vesk::testing::InMemoryUserDefaults defaults;
  defaults.set(vesk::WidgetSnapshotStore::key, vesk::platform::PropertyListValue::Data(data, data + size));
  const auto snapshot = vesk::WidgetSnapshotStore::read(defaults);
  if (!snapshot) return;
  vesk::testing::InMemoryUserDefaults again;
  vesk::WidgetSnapshotStore::write(*snapshot, again);
  if (vesk::WidgetSnapshotStore::read(again) != snapshot) std::abort();
}

void writeTexts(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vesk::testing::InMemoryUserDefaults defaults;
  vesk::WidgetSnapshot connected;
  connected.status = vesk::TunnelStateKind::connected;
  connected.signedIn = true;
  vesk::WidgetSnapshotStore::write(connected, defaults);

  vesk::WidgetSnapshot fromApp;
  fromApp.city = text;
  fromApp.country = text.substr(size / 2);
  fromApp.countryCode = text.substr(0, size / 2);
  fromApp.signedIn = true;
  vesk::WidgetSnapshotStore::write(fromApp, defaults);

  vesk::WidgetSnapshot expected = fromApp;
  expected.city = vesk::platform::text::repairedUTF8(*fromApp.city);
  expected.country = vesk::platform::text::repairedUTF8(*fromApp.country);
  expected.countryCode = vesk::platform::text::repairedUTF8(*fromApp.countryCode);
  if (vesk::WidgetSnapshotStore::read(defaults) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readBack(data, size);
  writeTexts(data, size);
  return 0;
}
