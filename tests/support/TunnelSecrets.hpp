#pragma once

// A connect answer as the control plane sends it, with every secret set to a
// known, distinctive value, and the check that no rendered text of a value
// shows any of them. A failure names the secret and the text's position,
// never the secret itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Mirror.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::testing {

// 32 bytes counting up from `first`.
inline platform::Bytes keyBytes(std::uint8_t first) {
  platform::Bytes bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

inline const platform::Bytes wgServerKeyBytes = keyBytes(0x10);
inline const platform::Bytes pskBytes = keyBytes(0xa0);
inline const platform::Bytes realityKeyBytes = keyBytes(0x40);
inline const platform::Bytes interfaceKeyBytes = keyBytes(0x70);

inline const std::string realitySNI = "hidden-origin.example.net";
inline const std::string realityUUID = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
inline const std::string xhttpPath = "/0123456789abcdef";

// Every member present, both obfuscation blocks included (decoding does not
// ask whether they fit the protocol). The nine obfuscation parameters have
// values no other rendered member shows.
inline nlohmann::ordered_json fullConnectAnswer() {
  using platform::base64::encode;
  return {
      {"tunnel_id", "tun-8842"},
      {"node_id", "fra-01"},
      {"endpoint", "203.0.113.7:51820"},
      {"server_pubkey", encode(wgServerKeyBytes)},
      {"psk", encode(pskBytes)},
      {"assigned_ipv4", "10.66.0.12"},
      {"allowed_ips", "0.0.0.0/0"},
      {"dns", "10.66.0.1"},
      {"mtu", 1380},
      {"expires_at", "2030-01-02T03:04:05.678Z"},
      {"protocol", "xray-reality-xhttp"},
      {"entry_node_id", "ams-02"},
      {"awg",
       {{"listen_port", 51821},
        {"params",
         {{"jc", 117},
          {"jmin", 433},
          {"jmax", 977},
          {"s1", 141},
          {"s2", 139},
          {"h1", 1234567891},
          {"h2", 1987654321},
          {"h3", 1122334455},
          {"h4", 1555666777}}}}},
      {"reality",
       {{"listen_port", 8443},
        {"sni", realitySNI},
        {"server_pubkey", platform::base64::encodeURLNoPad(realityKeyBytes)},
        {"uuid", realityUUID},
        {"fingerprint", "firefox"},
        {"xhttp", {{"path", xhttpPath}, {"xhttp_mode", "stream-one"}}}}},
  };
}

struct Secret {
  std::string name;
  std::string text;
};

// A secret byte string in every form a text might show it: raw, standard
// base64, base64url and hexadecimal.
inline std::vector<Secret> byteSecret(const std::string& name, const platform::Bytes& bytes) {
  return {{name + " (raw)", platform::string(bytes)},
          {name + " (base64)", platform::base64::encode(bytes)},
          {name + " (base64url)", platform::base64::encodeURLNoPad(bytes)},
          {name + " (hex)", platform::hexString(bytes)}};
}

// Every secret the connect answer above holds.
inline std::vector<Secret> connectAnswerSecrets() {
  std::vector<Secret> secrets;
  for (auto part : {byteSecret("server key", wgServerKeyBytes), byteSecret("pre-shared key", pskBytes),
                    byteSecret("Reality key", realityKeyBytes)}) {
    secrets.insert(secrets.end(), part.begin(), part.end());
  }
  secrets.push_back({"Reality server name", realitySNI});
  secrets.push_back({"Reality user id", realityUUID});
  secrets.push_back({"xhttp path", xhttpPath});
  for (const char* value : {"117", "433", "977", "141", "139", "1234567891", "1987654321", "1122334455", "1555666777"}) {
    secrets.push_back({"obfuscation parameter", value});
  }
  return secrets;
}

// Description, debug description, what gtest prints, and every mirror label
// and text.
template <class T>
std::vector<std::string> renderedTexts(const T& value) {
  std::vector<std::string> texts{value.description(), value.debugDescription(), ::testing::PrintToString(value)};
  const platform::Mirror mirror = value.customMirror();
  for (const platform::Mirror::Child& child : mirror.children) {
    texts.push_back(child.label);
    texts.push_back(child.text);
  }
  return texts;
}

inline void expectNoSecretIn(const std::vector<std::string>& texts, const std::vector<Secret>& secrets) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (const Secret& secret : secrets) {
      if (texts[i].find(secret.text) != std::string::npos) {
        ADD_FAILURE() << "rendered text #" << i << " shows the " << secret.name;
      }
    }
  }
}

}  // namespace vesk::testing
