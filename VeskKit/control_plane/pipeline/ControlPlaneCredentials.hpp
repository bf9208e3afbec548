#pragma once

// What a signed control-plane call hands the signed pipeline unchanged: the
// session's access token (none for the calls signed without one), the device
// key, the server nonce ("" when the store gives none) and the signing time.
// A plain value made for one call; the key must outlive it.

#include <cstdint>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"

namespace vesk {

struct ControlPlaneCredentials {
  std::optional<std::string> bearer;
  const DeviceKey& key;
  std::string nonce;
  std::int64_t unixSeconds = 0;
};

}  // namespace vesk
