#include "VeskKit/tunnel_config/wire/RealityConnectBlock.hpp"

#include <ostream>
#include <utility>

#include "platform/core/Text.hpp"
#include "platform/net/Base64.hpp"

namespace vesk {

bool operator==(const RealityXhttpBlock& a, const RealityXhttpBlock& b) {
  using platform::text::sameText;
  return sameText(a.path, b.path) && sameText(a.xhttpMode, b.xhttpMode);
}

RealityConnectBlock::RealityConnectBlock(std::int64_t listenPort, std::string sni, std::string serverPubkey,
                                         std::string uuid, std::optional<std::string> fingerprint,
                                         std::optional<RealityXhttpBlock> xhttp)
    : listenPort(listenPort),
      sni(std::move(sni)),
      serverPubkey(std::move(serverPubkey)),
      uuid(std::move(uuid)),
      fingerprint(std::move(fingerprint)),
      xhttp(std::move(xhttp)) {}

const std::set<std::string>& RealityConnectBlock::knownFingerprints() {
  static const std::set<std::string> names{"chrome", "firefox", "safari", "ios", "android", "edge", "randomized"};
  return names;
}

std::string RealityConnectBlock::effectiveFingerprint() const {
  if (fingerprint && knownFingerprints().contains(*fingerprint)) return *fingerprint;
  return "chrome";
}

std::optional<platform::Bytes> RealityConnectBlock::x25519PublicKey() const {
  // The strict URL-safe reader refuses "+", "/", "=", a length of 1 modulo 4
  // and stray bits after the last byte, and pads the rest itself.
  std::optional<platform::Bytes> key = platform::base64::decodeURLNoPad(serverPubkey);
  if (!key || key->size() != 32) return std::nullopt;
  return key;
}

std::string RealityConnectBlock::description() const {
  return "RealityConnectBlock(listenPort: " + std::to_string(listenPort) +
         ", sni: <redacted>, key: <redacted>, uuid: <redacted>)";
}

platform::Mirror RealityConnectBlock::customMirror() const {
  return {platform::Mirror::DisplayStyle::structure,
          {{"listenPort", std::to_string(listenPort)}, {"rest", std::string(platform::redacted)}}};
}

bool operator==(const RealityConnectBlock& a, const RealityConnectBlock& b) {
  using platform::text::sameText;
  return a.listenPort == b.listenPort && sameText(a.sni, b.sni) && sameText(a.serverPubkey, b.serverPubkey) &&
         sameText(a.uuid, b.uuid) && sameText(a.fingerprint, b.fingerprint) && a.xhttp == b.xhttp;
}

std::ostream& operator<<(std::ostream& os, const RealityConnectBlock& block) {
  return os << block.description();
}

}  // namespace vesk

namespace vesk::platform::json {

RealityXhttpBlock Coding<RealityXhttpBlock>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return RealityXhttpBlock{k.decode<std::string>("path"), k.decode<std::string>("xhttp_mode")};
}

Value Coding<RealityXhttpBlock>::encode(const RealityXhttpBlock& block, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("path", block.path);
  k.encode("xhttp_mode", block.xhttpMode);
  return k.take();
}

RealityConnectBlock Coding<RealityConnectBlock>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return RealityConnectBlock{k.decode<std::int64_t>("listen_port"),
                             k.decode<std::string>("sni"),
                             k.decode<std::string>("server_pubkey"),
                             k.decode<std::string>("uuid"),
                             k.decodeIfPresent<std::string>("fingerprint"),
                             k.decodeIfPresent<RealityXhttpBlock>("xhttp")};
}

Value Coding<RealityConnectBlock>::encode(const RealityConnectBlock& block, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("sni", block.sni);
  k.encode("uuid", block.uuid);
  k.encodeIfPresent("fingerprint", block.fingerprint);
  k.encodeIfPresent("xhttp", block.xhttp);
  k.encode("listen_port", block.listenPort);
  k.encode("server_pubkey", block.serverPubkey);
  return k.take();
}

}  // namespace vesk::platform::json
