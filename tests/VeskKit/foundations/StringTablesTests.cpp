#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk {
namespace {

std::filesystem::path resources() {
  const char* source = std::getenv("VESK_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "resources";
}

TEST(StringTablesTests, ShippedBundleNamesItselfAndItsLanguages) {
  const auto bundle = platform::Bundle::open(resources());
  ASSERT_TRUE(bundle) << resources();
  EXPECT_EQ(bundle->identifier(), "app.vesk.widget");
  EXPECT_EQ(bundle->developmentRegion(), "en");
  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "ru"}));
}

TEST(StringTablesTests, EveryWidgetKeyHasATextInEveryLanguage) {
  for (const char* language : {"en", "ru"}) {
    const auto table = platform::parsePropertyList(
        platform::readFile(resources() / (std::string(language) + ".lproj") / "Localizable.strings").value_or(""));
    ASSERT_TRUE(table && table->asDictionary()) << language;
    for (const auto& [key, text] : *table->asDictionary()) {
      EXPECT_TRUE(veskStringKeyFromRawValue(key)) << language << ": " << key << " is no key";
      ASSERT_TRUE(text.asString()) << key;
      EXPECT_FALSE(text.asString()->empty()) << key;
    }
    const auto& entries = *table->asDictionary();
    for (const VeskStringKey key : allVeskStringKeys) {
      const std::string text(rawValue(key));
      if (text.starts_with("widget_") || text == "app_name" || text.starts_with("dt_home_status_connect") ||
          text == "dt_home_status_disconnected" || text.starts_with("connect_status_connect") ||
          text == "connect_status_not_protected_yet") {
        EXPECT_TRUE(entries.count(text)) << language << " lacks " << text;
      }
    }
  }
}

}  // namespace
}  // namespace vesk
