#include "VeskKit/account/presentation/SettingsPresentation.hpp"

#include "VeskKit/account/document/SignedDecimal.hpp"

namespace vesk {

std::vector<SettingsPresentation::Row> SettingsPresentation::rows() const {
  std::vector<Row> out;
  for (const Section& section : sections_) out.insert(out.end(), section.rows().begin(), section.rows().end());
  return out;
}

const SettingsPresentation& SettingsPresentation::standard() {
  using K = VeskStringKey;
  static const SettingsPresentation layout({
      Section(K::settings_section_account,
              {
                  Row(RowID::account, K::a11y_account, std::nullopt, Role::navigation),
                  Row(RowID::devices, K::settings_section_devices, std::nullopt, Role::navigation),
              }),
      Section(K::settings_section_protection,
              {
                  Row(RowID::killSwitch, K::dt_settings_kill, K::dt_settings_kill_sub, Role::plain),
                  Row(RowID::protectOnNewWiFi, K::dt_settings_wifi, std::nullopt, Role::plain),
                  Row(RowID::safeNetworks, K::dt_settings_wifi_safe, std::nullopt, Role::navigation),
                  Row(RowID::blockAdsAndTrackers, K::dt_settings_block, std::nullopt, Role::plain),
              }),
      Section(K::settings_section_appearance,
              {
                  Row(RowID::theme, K::settings_theme_label, std::nullopt, Role::navigation),
                  Row(RowID::accentColour, K::dt_settings_color, std::nullopt, Role::plain),
                  Row(RowID::showPing, K::dt_settings_ping, K::dt_settings_ping_sub, Role::plain),
              }),
      Section(K::settings_section_general,
              {
                  Row(RowID::askSiri, K::dt_settings_siri_label, K::dt_settings_siri_sub, Role::plain),
                  Row(RowID::language, K::dt_nav_settings_language, std::nullopt, Role::navigation),
                  Row(RowID::advanced, K::settings_advanced, K::dt_settings_advanced_row_sub, Role::navigation),
                  Row(RowID::about, K::settings_section_about, std::nullopt, Role::navigation),
              }),
      Section(K::settings_section_support,
              {
                  Row(RowID::support, K::support_chrome_title, K::dt_support_replies_note, Role::navigation),
                  Row(RowID::rateVesk, K::dt_settings_rate_appstore, std::nullopt, Role::navigation),
              }),
  });
  return layout;
}

const std::vector<SettingsPresentation::Tile>& SettingsPresentation::tiles() {
  static const std::vector<Tile> list = {
      Tile(RowID::inviteFriends, VeskStringKey::dt_settings_invite),
      Tile(RowID::giftVesk, VeskStringKey::dt_settings_gift),
      Tile(RowID::redeemCode, VeskStringKey::dt_settings_redeem),
  };
  return list;
}

const std::vector<SettingsPresentation::Omission>& SettingsPresentation::omitted() {
  static const std::vector<Omission> list = {
      Omission(RowID::softwareUpdate,
               "`VeskBuild.appStoreURL` is nil while no App Store listing exists, so the row has no destination. An "
               "in-app installer is forbidden on iOS regardless (09-STORE-COMPLIANCE.md:238, APPLE-SANDBOX "
               "2.4.5(ii)); the listing is the only sanctioned CTA there will ever be."),
  };
  return list;
}

std::optional<SettingsPresentation::VersionArguments> SettingsPresentation::versionArguments(std::string_view name,
                                                                                             std::string_view build) {
  if (name.empty() || build.empty()) return std::nullopt;
  const std::optional<std::int64_t> number = parseSignedDecimal(build);
  if (!number) return std::nullopt;
  return VersionArguments{std::string(name), *number};
}

}  // namespace vesk
