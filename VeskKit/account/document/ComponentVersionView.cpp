#include "VeskKit/account/document/ComponentVersionView.hpp"

#include <optional>
#include <utility>

#include "VeskKit/account/document/VersionTriple.hpp"
#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

ComponentVersionView::ComponentVersionView(std::uint64_t latestVersion, std::string latestVersionName,
                                           std::uint64_t minSupportedVersion, std::string minSupportedVersionName,
                                           std::vector<std::string> selfUpdateChannels)
    : latestVersion_(latestVersion),
      latestVersionName_(std::move(latestVersionName)),
      minSupportedVersion_(minSupportedVersion),
      minSupportedVersionName_(std::move(minSupportedVersionName)),
      selfUpdateChannels_(std::move(selfUpdateChannels)) {}

bool ComponentVersionView::requiresUpgrade(std::string_view ownVersionName) const {
  const std::optional<VersionTriple> minimum = parseVersionTriple(minSupportedVersionName_);
  const std::optional<VersionTriple> own = parseVersionTriple(ownVersionName);
  return minimum && own && *own < *minimum;
}

bool ComponentVersionView::updateAvailable(std::string_view ownVersionName) const {
  const std::optional<VersionTriple> latest = parseVersionTriple(latestVersionName_);
  const std::optional<VersionTriple> own = parseVersionTriple(ownVersionName);
  return latest && own && *latest > *own;
}

bool operator==(const ComponentVersionView& a, const ComponentVersionView& b) {
  using views::sameText;
  return a.latestVersion_ == b.latestVersion_ && sameText(a.latestVersionName_, b.latestVersionName_) &&
         a.minSupportedVersion_ == b.minSupportedVersion_ &&
         sameText(a.minSupportedVersionName_, b.minSupportedVersionName_) &&
         sameText(a.selfUpdateChannels_, b.selfUpdateChannels_);
}

}  // namespace vesk

namespace vesk::platform::json {

ComponentVersionView Coding<ComponentVersionView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  const auto latestVersion = k.decode<std::uint64_t>("latest_version");
  auto latestVersionName = k.decodeIfPresent<std::string>("latest_version_name").value_or("");
  const auto minSupportedVersion = k.decode<std::uint64_t>("min_supported_version");
  auto minSupportedVersionName = k.decodeIfPresent<std::string>("min_supported_version_name").value_or("");
  auto selfUpdateChannels = k.decode<std::vector<std::string>>("self_update_channels");
  return ComponentVersionView(latestVersion, std::move(latestVersionName), minSupportedVersion,
                              std::move(minSupportedVersionName), std::move(selfUpdateChannels));
}

Value Coding<ComponentVersionView>::encode(const ComponentVersionView& version, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("latest_version", version.latestVersion());
  k.encode("latest_version_name", version.latestVersionName());
  k.encode("min_supported_version", version.minSupportedVersion());
  k.encode("min_supported_version_name", version.minSupportedVersionName());
  k.encode("self_update_channels", version.selfUpdateChannels());
  return k.take();
}

}  // namespace vesk::platform::json
