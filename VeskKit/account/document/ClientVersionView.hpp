#pragma once

// The control plane's version policy for the apps as two plain version
// numbers: the account document's "client_version".
//
// JSON form, read strictly: "latest_version" and "min_supported_version",
// unsigned 64-bit integers, both required (negative, fractional or textual
// values fail). Both always written.

#include <cstdint>

#include "platform/core/JSON.hpp"

namespace vesk {

class ClientVersionView {
 public:
  std::uint64_t latestVersion() const { return latestVersion_; }
  // 0 means no minimum.
  std::uint64_t minSupportedVersion() const { return minSupportedVersion_; }

  // True when there is a minimum and ownVersion is below it.
  bool requiresUpgrade(std::uint64_t ownVersion) const;
  // True when ownVersion is below the latest version.
  bool updateAvailable(std::uint64_t ownVersion) const;

  friend bool operator==(const ClientVersionView&, const ClientVersionView&) = default;

 private:
  friend struct platform::json::Coding<ClientVersionView>;
  ClientVersionView(std::uint64_t latestVersion, std::uint64_t minSupportedVersion)
      : latestVersion_(latestVersion), minSupportedVersion_(minSupportedVersion) {}

  std::uint64_t latestVersion_;
  std::uint64_t minSupportedVersion_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<ClientVersionView> {
  static ClientVersionView decode(const Decoder& d);
  static Value encode(const ClientVersionView& version, const Encoder& e);
};

}  // namespace vesk::platform::json
