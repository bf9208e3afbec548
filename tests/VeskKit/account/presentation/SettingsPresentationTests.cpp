#include "VeskKit/account/presentation/SettingsPresentation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace vesk {
namespace {

using K = VeskStringKey;
using RowID = SettingsPresentation::RowID;
using Role = SettingsPresentation::Role;

TEST(SettingsPresentationTests, TheStandardLayoutInOrder) {
  const SettingsPresentation& layout = SettingsPresentation::standard();
  EXPECT_EQ(&layout, &SettingsPresentation::standard());
  std::vector<std::optional<K>> headers;
  for (const auto& section : layout.sections()) headers.push_back(section.headerKey());
  EXPECT_EQ(headers, (std::vector<std::optional<K>>{K::settings_section_account, K::settings_section_protection,
                                                    K::settings_section_appearance, K::settings_section_general,
                                                    K::settings_section_support}));
  using Row = SettingsPresentation::Row;
  EXPECT_EQ(layout.rows(), (std::vector<Row>{
                               Row(RowID::account, K::a11y_account, std::nullopt, Role::navigation),
                               Row(RowID::devices, K::settings_section_devices, std::nullopt, Role::navigation),
                               Row(RowID::killSwitch, K::dt_settings_kill, K::dt_settings_kill_sub, Role::plain),
                               Row(RowID::protectOnNewWiFi, K::dt_settings_wifi, std::nullopt, Role::plain),
                               Row(RowID::safeNetworks, K::dt_settings_wifi_safe, std::nullopt, Role::navigation),
                               Row(RowID::blockAdsAndTrackers, K::dt_settings_block, std::nullopt, Role::plain),
                               Row(RowID::theme, K::settings_theme_label, std::nullopt, Role::navigation),
                               Row(RowID::accentColour, K::dt_settings_color, std::nullopt, Role::plain),
                               Row(RowID::showPing, K::dt_settings_ping, K::dt_settings_ping_sub, Role::plain),
                               Row(RowID::askSiri, K::dt_settings_siri_label, K::dt_settings_siri_sub, Role::plain),
                               Row(RowID::language, K::dt_nav_settings_language, std::nullopt, Role::navigation),
                               Row(RowID::advanced, K::settings_advanced, K::dt_settings_advanced_row_sub, Role::navigation),
                               Row(RowID::about, K::settings_section_about, std::nullopt, Role::navigation),
                               Row(RowID::support, K::support_chrome_title, K::dt_support_replies_note, Role::navigation),
                               Row(RowID::rateVesk, K::dt_settings_rate_appstore, std::nullopt, Role::navigation),
                           }));
  using Tile = SettingsPresentation::Tile;
  EXPECT_EQ(SettingsPresentation::tiles(), (std::vector<Tile>{Tile(RowID::inviteFriends, K::dt_settings_invite),
                                                              Tile(RowID::giftVesk, K::dt_settings_gift),
                                                              Tile(RowID::redeemCode, K::dt_settings_redeem)}));
  ASSERT_EQ(SettingsPresentation::omitted().size(), 1u);
  EXPECT_EQ(SettingsPresentation::omitted()[0].id(), RowID::softwareUpdate);
  EXPECT_EQ(SettingsPresentation::omitted()[0].waitsOn(),
            "`VeskBuild.appStoreURL` is nil while no App Store listing exists, so the row has no destination. An "
            "in-app installer is forbidden on iOS regardless (09-STORE-COMPLIANCE.md:238, APPLE-SANDBOX 2.4.5(ii)); "
            "the listing is the only sanctioned CTA there will ever be.");
  EXPECT_EQ(SettingsPresentation::versionKey(), K::account_version_format);
}

TEST(SettingsPresentationTests, EveryRowIDOnceAcrossRowsTilesAndOmissions) {
  std::map<RowID, int> seen;
  const auto rows = SettingsPresentation::standard().rows();
  for (const auto& row : rows) {
    ++seen[row.id()];
    EXPECT_NE(row.role(), Role::external) << rawValue(row.id());
    EXPECT_NE(row.role(), Role::destructive) << rawValue(row.id());
  }
  for (const auto& tile : SettingsPresentation::tiles()) ++seen[tile.id()];
  for (const auto& omission : SettingsPresentation::omitted()) ++seen[omission.id()];
  EXPECT_EQ(rows.size(), 15u);
  EXPECT_EQ(SettingsPresentation::tiles().size(), 3u);
  ASSERT_EQ(allCases<RowID>().size(), 19u);
  for (const RowID id : allCases<RowID>()) EXPECT_EQ(seen[id], 1) << rawValue(id);
  EXPECT_EQ(seen.size(), 19u);
}

TEST(SettingsPresentationTests, RowIDsAreTheirExactNames) {
  EXPECT_EQ(allCases<RowID>().front(), RowID::account);
  EXPECT_EQ(allCases<RowID>().back(), RowID::rateVesk);
  for (const RowID id : allCases<RowID>()) EXPECT_EQ(enumerationFromWord<RowID>(rawValue(id)), id);
  EXPECT_EQ(enumerationFromWord<RowID>("giftVesk"), RowID::giftVesk);
  for (const char* other : {"GiftVesk", "gift", "giftvesk", "giftVesk ", ""}) {
    EXPECT_FALSE(enumerationFromWord<RowID>(other)) << other;
  }
  EXPECT_EQ(rawValue(RowID::accentColour), "accentColour");
  EXPECT_EQ(rawValue(RowID::protectOnNewWiFi), "protectOnNewWiFi");
  EXPECT_EQ(std::hash<RowID>{}(RowID::giftVesk), std::hash<std::string_view>{}("giftVesk"));
}

TEST(SettingsPresentationTests, VersionArguments) {
  using Arguments = SettingsPresentation::VersionArguments;
  const std::vector<std::tuple<std::string, std::string, std::optional<Arguments>>> cases = {
      {"1.0", "7", Arguments{"1.0", 7}},
      {"1.0", "0042", Arguments{"1.0", 42}},
      {"1.0", "+7", Arguments{"1.0", 7}},
      {"1.0", "-3", Arguments{"1.0", -3}},
      {"1.0", "9223372036854775807", Arguments{"1.0", std::numeric_limits<std::int64_t>::max()}},
      {"1.0", "-9223372036854775808", Arguments{"1.0", std::numeric_limits<std::int64_t>::min()}},
      {" 2.0 beta ", "1", Arguments{" 2.0 beta ", 1}},
      {"", "7", std::nullopt},
      {"1.0", "", std::nullopt},
      {"1.0", "12a", std::nullopt},
      {"1.0", " 7", std::nullopt},
      {"1.0", "7 ", std::nullopt},
      {"1.0", "+", std::nullopt},
      {"1.0", "+-7", std::nullopt},
      {"1.0", "1_000", std::nullopt},
      {"1.0", "9223372036854775808", std::nullopt},
      {"1.0", "-9223372036854775809", std::nullopt},
      {"1.0", "\xEF\xBC\x97", std::nullopt},
  };
  for (const auto& [name, build, expected] : cases) {
    EXPECT_EQ(SettingsPresentation::versionArguments(name, build), expected) << '"' << name << "\" \"" << build << '"';
  }
}

TEST(SettingsPresentationTests, LayoutsAreEqualOnlyWhenEveryHeaderAndRowFieldMatches) {
  using Row = SettingsPresentation::Row;
  using Section = SettingsPresentation::Section;
  const SettingsPresentation& standard = SettingsPresentation::standard();
  EXPECT_EQ(SettingsPresentation(standard.sections()), standard);

  const auto changed = [&](auto change) {
    std::vector<Section> sections = standard.sections();
    change(sections);
    return SettingsPresentation(sections);
  };
  EXPECT_NE(changed([](std::vector<Section>& s) { s[0] = Section(std::nullopt, s[0].rows()); }), standard);
  EXPECT_NE(changed([](std::vector<Section>& s) { std::swap(s[0], s[1]); }), standard);
  EXPECT_NE(changed([](std::vector<Section>& s) {
              std::vector<Row> rows = s[1].rows();
              rows[0] = Row(rows[0].id(), rows[0].titleKey(), std::nullopt, rows[0].role());
              s[1] = Section(s[1].headerKey(), rows);
            }),
            standard);
  EXPECT_NE(changed([](std::vector<Section>& s) {
              std::vector<Row> rows = s[0].rows();
              rows[0] = Row(rows[0].id(), rows[0].titleKey(), rows[0].subtitleKey(), Role::external);
              s[0] = Section(s[0].headerKey(), rows);
            }),
            standard);
}

}  // namespace
}  // namespace vesk
