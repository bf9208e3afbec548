#pragma once

// The product's fixed control-plane and pairing constants, published for the
// host app, which passes them where they are needed: nothing in the kit reads
// them itself. Their values are build settings (see the README).

#include <string>
#include <string_view>
#include <vector>

namespace vesk::VeskSecurityConstants {

inline constexpr std::string_view controlPlaneScheme = "https";

// The production control-plane host; the same value as
// ControlPlaneOrigin::production().host().
const std::string& controlPlaneHost();

// Dotted IPv4 addresses of the control-plane host, for a caller that cannot
// resolve its name (one entry).
const std::vector<std::string>& controlPlaneFallbackIPs();

// The Ed25519 public key that signs pairing answers, as 64 lower-case
// hexadecimal digits.
const std::string& pairingResponseSigningKeyHex();

}  // namespace vesk::VeskSecurityConstants
