#pragma once

// The fixed layout of the settings screen: its titled sections of rows, the
// three entries shown as tiles, the row left out and what it waits on, and
// the version line. Data, built once on first use and never changed; the app
// attaches actions and live values by row identifier.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskKit/account/document/CaseLists.hpp"
#include "VeskKit/foundations/EnumerationWords.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

class SettingsPresentation {
 public:
  // Raw words equal to the case names; see EnumerationWords below.
  enum class RowID {
    account, support, theme, accentColour, about, showPing, askSiri, devices, inviteFriends, giftVesk, redeemCode,
    killSwitch, protectOnNewWiFi, safeNetworks, blockAdsAndTrackers, softwareUpdate, language, advanced, rateVesk,
  };

  enum class Role {
    // Opens a screen.
    navigation,
    // Leaves the app.
    external,
    // Acts in place, such as a switch.
    plain,
    destructive,
  };

  class Row {
   public:
    Row(RowID id, VeskStringKey titleKey, std::optional<VeskStringKey> subtitleKey, Role role)
        : id_(id), titleKey_(titleKey), subtitleKey_(subtitleKey), role_(role) {}
    RowID id() const { return id_; }
    VeskStringKey titleKey() const { return titleKey_; }
    const std::optional<VeskStringKey>& subtitleKey() const { return subtitleKey_; }
    Role role() const { return role_; }
    friend bool operator==(const Row&, const Row&) = default;

   private:
    RowID id_;
    VeskStringKey titleKey_;
    std::optional<VeskStringKey> subtitleKey_;
    Role role_;
  };

  class Section {
   public:
    Section(std::optional<VeskStringKey> headerKey, std::vector<Row> rows)
        : headerKey_(headerKey), rows_(std::move(rows)) {}
    const std::optional<VeskStringKey>& headerKey() const { return headerKey_; }
    const std::vector<Row>& rows() const { return rows_; }
    friend bool operator==(const Section&, const Section&) = default;

   private:
    std::optional<VeskStringKey> headerKey_;
    std::vector<Row> rows_;
  };

  class Tile {
   public:
    Tile(RowID id, VeskStringKey titleKey) : id_(id), titleKey_(titleKey) {}
    RowID id() const { return id_; }
    VeskStringKey titleKey() const { return titleKey_; }
    friend bool operator==(const Tile&, const Tile&) = default;

   private:
    RowID id_;
    VeskStringKey titleKey_;
  };

  // A row left out of the screen, with the condition under which it would be
  // added.
  class Omission {
   public:
    Omission(RowID id, std::string waitsOn) : id_(id), waitsOn_(std::move(waitsOn)) {}
    RowID id() const { return id_; }
    const std::string& waitsOn() const { return waitsOn_; }
    friend bool operator==(const Omission&, const Omission&) = default;

   private:
    RowID id_;
    std::string waitsOn_;
  };

  // What the app formats the version line's text with.
  struct VersionArguments {
    std::string name;
    std::int64_t build;
    friend bool operator==(const VersionArguments&, const VersionArguments&) = default;
  };

  explicit SettingsPresentation(std::vector<Section> sections) : sections_(std::move(sections)) {}

  const std::vector<Section>& sections() const { return sections_; }
  // Every row of every section, sections and rows in order.
  std::vector<Row> rows() const;

  static const SettingsPresentation& standard();
  static const std::vector<Tile>& tiles();
  static const std::vector<Omission>& omitted();
  // The key of the version line's text.
  static VeskStringKey versionKey() { return VeskStringKey::account_version_format; }
  // The name unchanged and the build read as a base-10 signed 64-bit integer
  // (one optional sign, ASCII digits, nothing else); none when either is
  // empty or the build is anything else.
  static std::optional<VersionArguments> versionArguments(std::string_view name, std::string_view build);

  // Every section header and every row field, in order.
  friend bool operator==(const SettingsPresentation&, const SettingsPresentation&) = default;

 private:
  std::vector<Section> sections_;
};

// A row identifier from its word is enumerationFromWord<SettingsPresentation::RowID>:
// exactly (case-sensitively) one of the case names, none for any other text.
template <>
struct EnumerationWords<SettingsPresentation::RowID> {
  using RowID = SettingsPresentation::RowID;
  static constexpr std::string_view typeName = "RowID";
  static constexpr std::array<std::pair<RowID, std::string_view>, 19> table = {{
      {RowID::account, "account"},
      {RowID::support, "support"},
      {RowID::theme, "theme"},
      {RowID::accentColour, "accentColour"},
      {RowID::about, "about"},
      {RowID::showPing, "showPing"},
      {RowID::askSiri, "askSiri"},
      {RowID::devices, "devices"},
      {RowID::inviteFriends, "inviteFriends"},
      {RowID::giftVesk, "giftVesk"},
      {RowID::redeemCode, "redeemCode"},
      {RowID::killSwitch, "killSwitch"},
      {RowID::protectOnNewWiFi, "protectOnNewWiFi"},
      {RowID::safeNetworks, "safeNetworks"},
      {RowID::blockAdsAndTrackers, "blockAdsAndTrackers"},
      {RowID::softwareUpdate, "softwareUpdate"},
      {RowID::language, "language"},
      {RowID::advanced, "advanced"},
      {RowID::rateVesk, "rateVesk"},
  }};
};

template <>
inline std::span<const SettingsPresentation::RowID> allCases<SettingsPresentation::RowID>() {
  return enumerationCases<SettingsPresentation::RowID>;
}

}  // namespace vesk

// Hashes as the raw word does.
template <>
struct std::hash<vesk::SettingsPresentation::RowID> {
  std::size_t operator()(vesk::SettingsPresentation::RowID id) const noexcept {
    return std::hash<std::string_view>{}(vesk::rawValue(id));
  }
};
