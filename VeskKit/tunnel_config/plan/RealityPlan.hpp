#pragma once

// The VLESS-Reality part of a tunnel plan: where the Xray core connects, the
// Reality server's identity, the user id, the transport and the TLS
// fingerprint to imitate. Everything but the port is secret: the
// description and the mirror show the port alone.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "platform/core/Mirror.hpp"
#include "platform/net/Bytes.hpp"

namespace vesk {

struct RealityPlan {
  // Plain TCP with the Vision flow, or the xhttp transport with its request
  // path and mode.
  class Transport {
   public:
    enum class Case { xhttp, tcpVision };

    static Transport xhttp(std::string path, std::string mode) {
      return Transport(Case::xhttp, std::move(path), std::move(mode));
    }
    static Transport tcpVision() { return Transport(Case::tcpVision, {}, {}); }

    Case kind() const { return case_; }
    // The xhttp request path and mode; empty for tcpVision.
    const std::string& path() const { return path_; }
    const std::string& mode() const { return mode_; }

    // The same case and, for xhttp, the same texts as Unicode text.
    friend bool operator==(const Transport& a, const Transport& b);

   private:
    Transport(Case c, std::string path, std::string mode)
        : case_(c), path_(std::move(path)), mode_(std::move(mode)) {}

    Case case_;
    std::string path_;
    std::string mode_;
  };

  // The host of the connect answer's endpoint, without brackets.
  std::string endpointHost;
  // The Reality block's listen port (not the endpoint's).
  std::int64_t port;
  std::string sni;
  // The Reality server's 32-byte X25519 public key.
  platform::Bytes serverPubkey;
  std::string uuid;
  Transport transport;
  // One of the known fingerprints ("chrome" when the answer named none).
  std::string fingerprint;

  RealityPlan(std::string endpointHost, std::int64_t port, std::string sni, platform::Bytes serverPubkey,
              std::string uuid, Transport transport, std::string fingerprint)
      : endpointHost(std::move(endpointHost)),
        port(port),
        sni(std::move(sni)),
        serverPubkey(std::move(serverPubkey)),
        uuid(std::move(uuid)),
        transport(std::move(transport)),
        fingerprint(std::move(fingerprint)) {}

  // "RealityPlan(port: 8443, host: <redacted>, sni: <redacted>, key:
  // <redacted>, uuid: <redacted>)".
  std::string description() const;
  std::string debugDescription() const { return description(); }
  // One child, "values", holding "<redacted>".
  static platform::Mirror customMirror();

  // Member by member; texts as Unicode text.
  friend bool operator==(const RealityPlan& a, const RealityPlan& b);
  // Writes the description.
  friend std::ostream& operator<<(std::ostream& os, const RealityPlan& plan);
};

}  // namespace vesk
