#pragma once

// The one test that tells a device without a usable network from a control
// plane that could not be reached: the line platform::HTTPTransportError
// draws between its `offline` kind and the others (no interface up or no
// route to the network, or a connection lost mid-transfer, against a failed
// lookup on a working network, a refused connection, a timeout, a TLS
// failure or a refused pin).

#include <exception>

namespace vesk {

struct NoNetwork {
  NoNetwork() = delete;

  // True when the error is a transport failure of kind `offline`; false for
  // every other error, whatever its type.
  static bool isOffline(const std::exception& error);
  // The same for a caught exception of any type; false for none.
  static bool isOffline(const std::exception_ptr& error);
};

}  // namespace vesk
