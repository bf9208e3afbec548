#pragma once

// The version policy for one client component: a value of the account
// document's "client_versions" map, with dotted version names beside the
// numbers. Only the names are compared; the numbers are carried for the apps.
//
// JSON form, read strictly: "latest_version" and "min_supported_version"
// (unsigned 64-bit integers) and "self_update_channels" (list of text, may be
// empty) required; "latest_version_name" and "min_supported_version_name"
// (text) read as empty text when missing or null. All five keys always
// written, the names even when empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JSON.hpp"

namespace vesk {

// The key under which the control plane lists this client in
// "client_versions".
inline constexpr std::string_view APPLE_COMPONENT_ID = "vesk-apple";

class ComponentVersionView {
 public:
  ComponentVersionView(std::uint64_t latestVersion, std::string latestVersionName, std::uint64_t minSupportedVersion,
                       std::string minSupportedVersionName, std::vector<std::string> selfUpdateChannels);

  std::uint64_t latestVersion() const { return latestVersion_; }
  // Empty when the control plane sent none.
  const std::string& latestVersionName() const { return latestVersionName_; }
  std::uint64_t minSupportedVersion() const { return minSupportedVersion_; }
  // Empty when the control plane sent none.
  const std::string& minSupportedVersionName() const { return minSupportedVersionName_; }
  const std::vector<std::string>& selfUpdateChannels() const { return selfUpdateChannels_; }

  // True when both the minimum name and ownVersionName parse as version
  // triples and the own one is below; false whenever either does not parse.
  bool requiresUpgrade(std::string_view ownVersionName) const;
  // True when both the latest name and ownVersionName parse and the latest
  // is above the own one; false whenever either does not parse.
  bool updateAvailable(std::string_view ownVersionName) const;

  // Member by member; texts as Unicode text.
  friend bool operator==(const ComponentVersionView& a, const ComponentVersionView& b);

 private:
  std::uint64_t latestVersion_;
  std::string latestVersionName_;
  std::uint64_t minSupportedVersion_;
  std::string minSupportedVersionName_;
  std::vector<std::string> selfUpdateChannels_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ComponentVersionView> {
  static ComponentVersionView decode(const Decoder& d);
  static Value encode(const ComponentVersionView& version, const Encoder& e);
};

}  // namespace vesk::platform::json
