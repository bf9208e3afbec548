#include "VeskKit/account/document/ClientVersionView.hpp"

namespace vesk {

bool ClientVersionView::requiresUpgrade(std::uint64_t ownVersion) const {
  return minSupportedVersion_ != 0 && ownVersion < minSupportedVersion_;
}

bool ClientVersionView::updateAvailable(std::uint64_t ownVersion) const { return ownVersion < latestVersion_; }

}  // namespace vesk

namespace vesk::platform::json {

ClientVersionView Coding<ClientVersionView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  const auto latestVersion = k.decode<std::uint64_t>("latest_version");
  return ClientVersionView(latestVersion, k.decode<std::uint64_t>("min_supported_version"));
}

Value Coding<ClientVersionView>::encode(const ClientVersionView& version, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("latest_version", version.latestVersion());
  k.encode("min_supported_version", version.minSupportedVersion());
  return k.take();
}

}  // namespace vesk::platform::json
