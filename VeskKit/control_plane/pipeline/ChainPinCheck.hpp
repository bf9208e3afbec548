#pragma once

// The control-plane transport's decision over a verified certificate chain:
// the connection must be to the origin's host, and the chain must carry a
// pinned public key (two, when a rotation margin is required).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

class ChainPinCheck {
 public:
  ChainPinCheck(std::string originHost, ControlPlanePins pins, bool requireRotationMargin);

  // True when `host` equals the origin's host ignoring ASCII letter case and
  // the chain's key hashes (chainKeyHashes) include at least one pin, or at
  // least two with a rotation margin required. Each chain certificate whose
  // hash is pinned counts once.
  bool accepts(std::string_view host, const std::vector<platform::Bytes>& chainSPKIs) const;

  // The hashes of the chain's keys, in chain order, for the keys that have
  // one (keyHash); other certificates are left out.
  static std::vector<std::string> chainKeyHashes(const std::vector<platform::Bytes>& chainSPKIs);

  // The pin form of one certificate's key: standard base64 of SHA-256 over
  // its DER SubjectPublicKeyInfo, for the four key kinds whose
  // SubjectPublicKeyInfo is one fixed header followed by the key: EC P-256
  // (65-byte point), EC P-384 (97-byte point), RSA 2048 (270-byte key) and
  // RSA 4096 (526-byte key). Any other key (RSA 3072, Ed25519, other curves)
  // has no hash.
  static std::optional<std::string> keyHash(platform::ByteView spki);

 private:
  std::string originHost_;
  ControlPlanePins pins_;
  bool requireRotationMargin_;
};

}  // namespace vesk
