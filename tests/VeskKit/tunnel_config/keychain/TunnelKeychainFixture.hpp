#pragma once

// What the tunnel keychain tests share: a stored configuration to save, and
// its JSON form as the store writes it.

#include <cstdint>
#include <string>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "VeskKit/tunnel_config/plan/TunnelConfigBlob.hpp"
#include "platform/net/Base64.hpp"
#include "tests/support/TunnelSecrets.hpp"

namespace vesk::testing {

// A blob of the full connect answer; `node` tells two blobs apart.
inline TunnelConfigBlob sampleBlob(const std::string& node = "fra-01") {
  nlohmann::ordered_json document = {
      {"schema", 1},
      {"connect", fullConnectAnswer()},
      {"settings", {{"custom_mtu", 1400}, {"leak_protection", false}}},
      {"server", {{"id", node}, {"city", "Frankfurt"}, {"countryCode", "DE"}}},
      {"interface_private_key", platform::base64::encode(interfaceKeyBytes)},
  };
  document["connect"]["node_id"] = node;
  return VeskJSON::decoder().decode<TunnelConfigBlob>(document.dump());
}

inline std::string storedForm(const TunnelConfigBlob& blob) { return VeskJSON::encoder().encode(blob); }

}  // namespace vesk::testing
