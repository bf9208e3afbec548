#pragma once

// The VLESS-Reality part of a connect answer, and its xhttp transport
// settings. The server name, the server's key and the user id are secrets:
// the description and the mirror never show them (nor the xhttp settings).
// Decoding checks JSON types only; validate() checks the values.
//
// JSON form: "listen_port", "sni", "server_pubkey" and "uuid" required,
// "fingerprint" and "xhttp" optional; written "sni", "uuid", "fingerprint",
// "xhttp", "listen_port", "server_pubkey". An xhttp block requires "path" and
// "xhttp_mode" and writes them in that order.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>

#include "VeskKit/tunnel_config/wire/RealityValidationError.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

struct RealityXhttpBlock {
  // The xhttp request path.
  std::string path;
  // The xhttp mode word.
  std::string xhttpMode;

  RealityXhttpBlock(std::string path, std::string xhttpMode) : path(std::move(path)), xhttpMode(std::move(xhttpMode)) {}

  // Texts as Unicode text.
  friend bool operator==(const RealityXhttpBlock& a, const RealityXhttpBlock& b);
};

struct RealityConnectBlock {
  // The node's Reality port.
  std::int64_t listenPort;
  // The server name the TLS handshake presents.
  std::string sni;
  // The Reality server's X25519 public key, unpadded base64url.
  std::string serverPubkey;
  // The VLESS user id.
  std::string uuid;
  // The TLS client fingerprint to imitate.
  std::optional<std::string> fingerprint;
  // Present when the tunnel runs over the xhttp transport.
  std::optional<RealityXhttpBlock> xhttp;

  RealityConnectBlock(std::int64_t listenPort, std::string sni, std::string serverPubkey, std::string uuid,
                      std::optional<std::string> fingerprint, std::optional<RealityXhttpBlock> xhttp);

  // "chrome", "firefox", "safari", "ios", "android", "edge", "randomized";
  // built once, on first use, from any thread.
  static const std::set<std::string>& knownFingerprints();

  // `fingerprint` when it is one of the known fingerprints (exactly, letter
  // case included); "chrome" otherwise, an empty or absent one included.
  std::string effectiveFingerprint() const;

  // The 32 bytes of `serverPubkey` read as unpadded base64url; nothing when
  // the text holds "+", "/" or "=", is 1 modulo 4 long, is not base64url or
  // does not give exactly 32 bytes.
  std::optional<platform::Bytes> x25519PublicKey() const;

  // Nothing when the block is acceptable; otherwise the first failure, field
  // by field: ListenPort, SNI, ServerPubkey, UUID, then XhttpPath and
  // XhttpMode when the block has an xhttp part. Each pattern must match the
  // whole text. Safe from any thread.
  std::optional<RealityValidationError> validate() const;

  // "RealityConnectBlock(listenPort: 443, sni: <redacted>, key: <redacted>,
  // uuid: <redacted>)".
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // "listenPort" (decimal), "rest" ("<redacted>").
  platform::Mirror customMirror() const;

  // Member by member; texts as Unicode text.
  friend bool operator==(const RealityConnectBlock& a, const RealityConnectBlock& b);
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const RealityConnectBlock& block);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<RealityXhttpBlock> {
  static RealityXhttpBlock decode(const Decoder& d);
  static Value encode(const RealityXhttpBlock& block, const Encoder& e);
};

template <>
struct Coding<RealityConnectBlock> {
  static RealityConnectBlock decode(const Decoder& d);
  static Value encode(const RealityConnectBlock& block, const Encoder& e);
};

}  // namespace vesk::platform::json
