#pragma once

// The bodies of the two tunnel key registrations and the WireGuard
// registration's answer. A key travels as its raw bytes in standard base64
// with padding (44 characters for a 32-byte X25519 public key).
//
// JSON forms: {"wg_public_key": text}, {"reality_public_key": text} and
// {"assigned_ipv4": text}, each member required; other keys are ignored.

#include <string>
#include <utility>

#include "platform/core/Text.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct WGKeyRegistrationRequest {
  std::string wgPublicKey;

  explicit WGKeyRegistrationRequest(std::string wgPublicKey) : wgPublicKey(std::move(wgPublicKey)) {}

  friend bool operator==(const WGKeyRegistrationRequest& a, const WGKeyRegistrationRequest& b) {
    return platform::text::sameText(a.wgPublicKey, b.wgPublicKey);
  }
};

struct RealityKeyRegistrationRequest {
  std::string realityPublicKey;

  explicit RealityKeyRegistrationRequest(std::string realityPublicKey)
      : realityPublicKey(std::move(realityPublicKey)) {}

  friend bool operator==(const RealityKeyRegistrationRequest& a, const RealityKeyRegistrationRequest& b) {
    return platform::text::sameText(a.realityPublicKey, b.realityPublicKey);
  }
};

// What the control plane answers a WireGuard key registration with: the
// tunnel address it gave the device. Handed to the app; the kit reads it no
// further.
struct WGKeyRegistration {
  std::string assignedIPv4;

  explicit WGKeyRegistration(std::string assignedIPv4) : assignedIPv4(std::move(assignedIPv4)) {}

  friend bool operator==(const WGKeyRegistration& a, const WGKeyRegistration& b) {
    return platform::text::sameText(a.assignedIPv4, b.assignedIPv4);
  }
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<WGKeyRegistrationRequest> {
  static WGKeyRegistrationRequest decode(const Decoder& d);
  static Value encode(const WGKeyRegistrationRequest& request, const Encoder& e);
};

template <>
struct Coding<RealityKeyRegistrationRequest> {
  static RealityKeyRegistrationRequest decode(const Decoder& d);
  static Value encode(const RealityKeyRegistrationRequest& request, const Encoder& e);
};

template <>
struct Coding<WGKeyRegistration> {
  static WGKeyRegistration decode(const Decoder& d);
  static Value encode(const WGKeyRegistration& registration, const Encoder& e);
};

}  // namespace vesk::platform::json
