#include "VeskKit/account/updates/UpdateVerdicts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "VeskKit/account/updates/UpdateWallResolution.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {
namespace {

// A document whose "vesk-apple" entry has these names, or none.
MeResponse documentWith(std::optional<std::string> latest, std::string minimum = "") {
  nlohmann::ordered_json document = {{"user", {{"id", "u-1"}, {"status", "active"}}},
                                     {"devices", nlohmann::ordered_json::array()},
                                     {"client_version", {{"latest_version", 42}, {"min_supported_version", 30}}}};
  if (latest) {
    document["client_versions"] = {{"vesk-android",
                                    {{"latest_version", 9},
                                     {"latest_version_name", "9.9.9"},
                                     {"min_supported_version", 9},
                                     {"min_supported_version_name", "9.9.9"},
                                     {"self_update_channels", nlohmann::ordered_json::array()}}},
                                   {"vesk-apple",
                                    {{"latest_version", 2},
                                     {"latest_version_name", *latest},
                                     {"min_supported_version", 1},
                                     {"min_supported_version_name", minimum},
                                     {"self_update_channels", nlohmann::ordered_json::array()}}}};
  }
  return VeskJSON::decoder().decode<MeResponse>(document.dump());
}

TEST(UpdateVerdicts, TheOfferComparesNumbersAndShowsTheLatestName) {
  const struct {
    const char* own;
    std::optional<std::string> latest;
    UpdateAvailableState offer;
  } cases[] = {
      {"2.3.0", "2.10.0", UpdateAvailableState::available("2.10.0")},
      {"2.3.0", "2.3.0", UpdateAvailableState::hidden()},
      {"2.3.0", "2.2.9", UpdateAvailableState::hidden()},
      {"2.3.0", "2.3", UpdateAvailableState::hidden()},
      {"2.3.0", "", UpdateAvailableState::hidden()},
      {"2.3.0", std::nullopt, UpdateAvailableState::hidden()},
      {"2.3", "2.10.0", UpdateAvailableState::hidden()},
      {"beta", "2.10.0", UpdateAvailableState::hidden()},
  };
  for (const auto& c : cases) {
    const UpdateAvailableState offer = appleUpdateAvailableVerdict(documentWith(c.latest, "1.0.0"), c.own);
    EXPECT_EQ(offer, c.offer) << c.own << " against " << c.latest.value_or("none");
    EXPECT_EQ(offer.showsGearDot(), c.offer.isAvailable()) << c.own;
  }
}

TEST(UpdateVerdicts, TheWallBlocksBelowTheMinimumAndAlwaysCarriesItsTarget) {
  const UpdateWallState blocking = UpdateWallState::blocking(WallAction::openAppStore);
  const struct {
    const char* own;
    std::optional<std::string> latest;
    const char* minimum;
    UpdateWallVerdict verdict;
  } cases[] = {
      {"1.9.9", "", "2.0.0", {blocking, "2.0.0"}},
      {"1.9.9", "2.4.1", "2.0.0", {blocking, "2.4.1"}},
      {"2.0.0", "2.4.1", "2.0.0", {UpdateWallState::hidden(), "2.4.1"}},
      {"2.0.0", "", "2.0", {UpdateWallState::hidden(), "2.0"}},
      {"1.9", "2.4.1", "2.0.0", {UpdateWallState::hidden(), "2.4.1"}},
      {"1.9.9", std::nullopt, "", {UpdateWallState::hidden(), ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appleUpdateWallVerdict(documentWith(c.latest, c.minimum), c.own), c.verdict)
        << c.own << " against " << c.minimum;
  }
}

TEST(UpdateVerdicts, TheValuesCompareByCaseAndPayload) {
  EXPECT_EQ(updateWallState(true), UpdateWallState::blocking(WallAction::openAppStore));
  EXPECT_EQ(updateWallState(false), UpdateWallState::hidden());
  EXPECT_EQ(appStoreItemIDInfoKey, "VeskAppStoreItemID");
  EXPECT_NE(UpdateWallUndetermined::controlPlaneRefused(401), UpdateWallUndetermined::controlPlaneRefused(403));
  EXPECT_NE(UpdateWallUndetermined::noDeviceIdentity(), UpdateWallUndetermined::responseUnreadable());
  const auto determined = UpdateWallResolution::determined({UpdateWallState::hidden(), "2.0.0"});
  EXPECT_EQ(determined.verdict(), (UpdateWallVerdict{UpdateWallState::hidden(), "2.0.0"}));
  EXPECT_EQ(determined.reason(), std::nullopt);
  const auto undetermined = UpdateWallResolution::undetermined(UpdateWallUndetermined::controlPlaneUnreachable());
  EXPECT_EQ(undetermined.reason(), UpdateWallUndetermined::controlPlaneUnreachable());
  EXPECT_NE(determined, undetermined);
}

}  // namespace
}  // namespace vesk
