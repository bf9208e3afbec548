#pragma once

// The control plane's production address, fixed when the project is
// configured. Addresses the system probes outside the app (the on-demand
// connect probe) use it as it is: no staging override ever applies to them.

#include <string>

namespace vesk {

struct ProductionControlPlane {
  ProductionControlPlane() = delete;

  // The host name alone, e.g. "api.vesk.app".
  static const std::string& host();
  // "https://" and the host, without a trailing "/".
  static const std::string& origin();
};

}  // namespace vesk
