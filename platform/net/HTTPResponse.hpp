#pragma once

// An HTTP answer as a transport hands it back, whatever its status.

#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPHeaders.hpp"

namespace vesk::platform {

struct HTTPResponse {
  int statusCode = 0;
  // Read by name in any letter case ("Date", "X-Vesk-Server-Nonce").
  HTTPHeaders headers;
  Bytes body;

  friend bool operator==(const HTTPResponse&, const HTTPResponse&) = default;
};

}  // namespace vesk::platform
