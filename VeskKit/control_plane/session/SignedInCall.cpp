#include "VeskKit/control_plane/session/SignedInCall.hpp"

#include <optional>

#include "platform/core/Date.hpp"

namespace vesk {

ControlPlaneCredentials SignedInCall::credentials(const ControlPlaneClient& client, std::string bearer,
                                                  const DeviceKey& key) {
  std::optional<std::string> nonce;
  if (client.nonceStore()) nonce = client.nonceStore()->consume(Date::now());
  return ControlPlaneCredentials{std::move(bearer), key, nonce.value_or(""), client.serverClock().unixSeconds()};
}

}  // namespace vesk
