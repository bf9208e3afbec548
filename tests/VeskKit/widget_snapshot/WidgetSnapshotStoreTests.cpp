#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VeskKit/widget_snapshot/WidgetPresentation.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using platform::PropertyListValue;

WidgetSnapshot full() {
  WidgetSnapshot s;
  s.status = TunnelStateKind::reconnecting;
  s.city = "Zürich / Nord";
  s.country = "Switzerland";
  s.countryCode = "CH";
  s.plan = WidgetSnapshot::Plan::subscribed;
  s.signedIn = true;
  s.updatedAt = Date(123456.789);
  s.accent = VeskAccent::pink;
  return s;
}

PropertyListValue data(std::string_view text) {
  return PropertyListValue::Data(text.begin(), text.end());
}

TEST(WidgetSnapshotStore, WriteThenReadGivesTheSameSnapshot) {
  for (const WidgetSnapshot& s : {full(), WidgetSnapshot::signedOut(Date(5), std::nullopt)}) {
    testing::InMemoryUserDefaults defaults;
    WidgetSnapshotStore::write(s, defaults);
    ASSERT_TRUE(defaults.object(WidgetSnapshotStore::key)->asData());
    EXPECT_EQ(WidgetSnapshotStore::read(defaults), s);
  }
}

TEST(WidgetSnapshotStore, UnreadableValuesReadAsNothing) {
  const PropertyListValue cases[] = {
      PropertyListValue(std::string(R"({"status":"connected","plan":"none","signedIn":true,"updatedAt":0})")),
      data("not json"),
      data(R"({"status":"connected","plan":"none","signedIn":true,"updatedAt":"today"})"),
      data(""),
  };
  for (const PropertyListValue& value : cases) {
    testing::InMemoryUserDefaults defaults;
    defaults.set(WidgetSnapshotStore::key, value);
    EXPECT_FALSE(WidgetSnapshotStore::read(defaults).has_value());
  }
  testing::InMemoryUserDefaults empty;
  EXPECT_FALSE(WidgetSnapshotStore::read(empty).has_value());
}

// The app was connected, then disconnected while its city held a byte that
// is no UTF-8: the widget must not go on showing the connected state.
TEST(WidgetSnapshotStore, TextsWithInvalidUTF8AreStoredRepaired) {
  testing::InMemoryUserDefaults defaults;
  WidgetSnapshotStore::write(full(), defaults);
  WidgetSnapshot disconnected = full();
  disconnected.status = TunnelStateKind::disconnected;
  disconnected.city = "Z\xFCrich";
  disconnected.country = "Schweiz\xE2\x80";
  disconnected.countryCode = "C\xC0\xAFH";
  WidgetSnapshotStore::write(disconnected, defaults);

  WidgetSnapshot expected = disconnected;
  expected.city = "Z\xEF\xBF\xBDrich";
  expected.country = "Schweiz\xEF\xBF\xBD";
  expected.countryCode = "C\xEF\xBF\xBD\xEF\xBF\xBDH";
  EXPECT_EQ(WidgetSnapshotStore::read(defaults), expected);
  EXPECT_EQ(WidgetPresentation::resolve(*WidgetSnapshotStore::read(defaults)).headline,
            VeskStringKey::dt_home_status_disconnected);
}

TEST(WidgetSnapshotStore, AnUnencodableSnapshotRemovesThePreviousOne) {
  for (const double time : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    testing::InMemoryUserDefaults defaults;
    WidgetSnapshotStore::write(full(), defaults);
    WidgetSnapshot broken = full();
    broken.status = TunnelStateKind::disconnected;
    broken.updatedAt = Date(time);
    WidgetSnapshotStore::write(broken, defaults);
    EXPECT_FALSE(defaults.object(WidgetSnapshotStore::key).has_value()) << time;
    EXPECT_FALSE(WidgetSnapshotStore::read(defaults).has_value()) << time;
  }
}

TEST(WidgetSnapshotStore, SharedOpensTheAppGroupAnewEachTime) {
  testing::TemporaryDirectory home;
  testing::ScopedEnvironment env({{"XDG_CONFIG_HOME", home.path().string()}});
  const auto first = WidgetSnapshotStore::shared();
  ASSERT_TRUE(first);
  EXPECT_FALSE(WidgetSnapshotStore::read(*first).has_value());
  WidgetSnapshotStore::write(full(), *first);
  const auto second = WidgetSnapshotStore::shared();
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(WidgetSnapshotStore::read(*second), full());
}

}  // namespace
}  // namespace vesk
