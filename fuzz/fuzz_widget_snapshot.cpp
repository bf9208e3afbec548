// The snapshot arrives from another process through the app group: no bytes
// may crash the reader, and whatever it reads must write and read back equal.
#include <cstdint>
#include <cstdlib>

#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesk::testing::InMemoryUserDefaults defaults;
  defaults.set(vesk::WidgetSnapshotStore::key, vesk::platform::PropertyListValue::Data(data, data + size));
  const auto snapshot = vesk::WidgetSnapshotStore::read(defaults);
  if (!snapshot) return 0;
  vesk::testing::InMemoryUserDefaults again;
  vesk::WidgetSnapshotStore::write(*snapshot, again);
  if (vesk::WidgetSnapshotStore::read(again) != snapshot) std::abort();
  return 0;
}
