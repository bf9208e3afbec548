#include "platform/store/Bundle.hpp"

#include <gtest/gtest.h>

#include "tests/support/FixtureBundle.hpp"
#include "tests/support/ScopedEnvironment.hpp"

namespace vesk::platform {
namespace {

using testing::FixtureBundle;

PropertyListValue::Dictionary info(const char* region = "en") {
  return {{"CFBundleIdentifier", "app.vesk.fixture"}, {"CFBundleDevelopmentRegion", region}};
}

TEST(BundleTests, ReadsInfoAndLanguageFolders) {
  FixtureBundle fixture(info());
  fixture.localization("ru").localization("en").localization("pt-BR").localization("Base");
  std::filesystem::create_directories(fixture.path() / "notes.txt.d");
  const auto bundle = fixture.open();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->identifier(), "app.vesk.fixture");
  EXPECT_EQ(bundle->developmentRegion(), "en");
  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "pt-BR", "ru"}));
}

TEST(BundleTests, OpeningSomethingThatIsNotADirectoryGivesNothing) {
  FixtureBundle fixture(info());
  EXPECT_FALSE(Bundle::open(fixture.path() / "Info.plist"));
  EXPECT_FALSE(Bundle::open(fixture.path() / "missing"));
  EXPECT_FALSE(Bundle::open(""));
  const auto bare = Bundle::open(fixture.path() / ".");
  ASSERT_TRUE(bare);
  FixtureBundle noInfo;
  EXPECT_EQ(noInfo.open()->identifier(), std::nullopt);
}

TEST(BundleTests, PreferredLocalizationMatchesThePreferredLanguages) {
  FixtureBundle fixture(info());
  fixture.localization("en").localization("ru").localization("pt-BR").localization("zh-Hant");
  const auto bundle = fixture.open();
  using List = std::vector<std::string>;
  struct Case {
    List preferred;
    List expected;
  } cases[] = {
      {{"ru"}, {"ru"}},
      {{"ru-RU"}, {"ru"}},
      {{"ru_RU"}, {"ru"}},
      {{"de", "ru"}, {"ru"}},
      {{"pt"}, {"pt-BR"}},
      {{"PT-br"}, {"pt-BR"}},
      {{"zh-Hant-TW"}, {"zh-Hant"}},
      {{"de"}, {"en"}},
      {{}, {"en"}},
      {{""}, {"en"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle->preferredLocalizations(c.preferred), c.expected) << (c.preferred.empty() ? "-" : c.preferred[0]);
  }
  FixtureBundle bare;
  EXPECT_EQ(bare.open()->preferredLocalizations({"ru"}), List{});
}

TEST(BundleTests, ResourceNamesCannotLeaveTheBundle) {
  FixtureBundle fixture(info());
  fixture.localization("ru");
  std::filesystem::create_directories(fixture.path().parent_path() / "outside.lproj");
  const auto bundle = fixture.open();
  EXPECT_EQ(bundle->pathForResource("ru", "lproj"), fixture.path() / "ru.lproj");
  EXPECT_EQ(bundle->pathForResource("de", "lproj"), std::nullopt);
  for (const char* name : {"", "../outside", "..", "ru/..", "a\\b", "/etc/passwd", "ru/../ru"}) {
    EXPECT_EQ(bundle->pathForResource(name, "lproj"), std::nullopt) << name;
  }
  EXPECT_EQ(bundle->pathForResource("Info", "plist"), fixture.path() / "Info.plist");
  std::filesystem::remove(fixture.path().parent_path() / "outside.lproj");
}

TEST(BundleTests, LanguageFolderOpenedAsABundleReadsItsOwnTable) {
  FixtureBundle fixture(info());
  fixture.localization("ru", {{"app_name", "Веск"}}).localization("en", {{"app_name", "Vesk"}});
  const auto ru = Bundle::open(*fixture.open()->pathForResource("ru", "lproj"));
  ASSERT_TRUE(ru);
  EXPECT_EQ(ru->localizedString("app_name"), "Веск");
  EXPECT_EQ(ru->localizedString("widget_status_unknown"), std::nullopt);
  EXPECT_EQ(ru->localizedString("app_name", "Other"), std::nullopt);
}

TEST(BundleTests, UnreadableTableHasNoEntries) {
  FixtureBundle fixture(info());
  fixture.localization("ru");
  writeFileAtomically(fixture.path() / "ru.lproj" / "Localizable.strings", "\"app_name\" = \"x\";");
  const auto ru = Bundle::open(fixture.path() / "ru.lproj");
  EXPECT_EQ(ru->localizedString("app_name"), std::nullopt);
}

}  // namespace
}  // namespace vesk::platform

namespace vesk::platform {
namespace {

TEST(BundleSystemLanguageTests, LookupUsesTheLocalizationChosenForTheSystemLanguages) {
  testing::FixtureBundle fixture(info());
  fixture.localization("en", {{"app_name", "Vesk"}, {"widget_status_unknown", "Status unknown"}})
      .localization("ru", {{"app_name", "Веск"}});
  const auto bundle = fixture.open();
  {
    testing::ScopedEnvironment env{{"LANGUAGE", "ru"}, {"LC_ALL", std::nullopt}, {"LANG", "ru_RU.UTF-8"}};
    EXPECT_EQ(bundle->localizedString("app_name"), "Веск");
    // A key the chosen table lacks is missing; there is no fall-through to
    // another language.
    EXPECT_EQ(bundle->localizedString("widget_status_unknown"), std::nullopt);
  }
  {
    testing::ScopedEnvironment env{{"LANGUAGE", "de_DE"}, {"LC_ALL", std::nullopt}, {"LANG", "de_DE.UTF-8"}};
    EXPECT_EQ(bundle->localizedString("app_name"), "Vesk");
  }
}

}  // namespace
}  // namespace vesk::platform
