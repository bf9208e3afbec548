#pragma once

// Country packs written and signed in the test: each member is raw JSON text,
// so a case changes exactly the member it is about (an empty text leaves the
// member out).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskKit/tunnel_config/country_packs/CountryPackVerifier.hpp"
#include "platform/core/Date.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/Hex.hpp"
#include "tests/support/Ed25519TestSigner.hpp"
#include "tests/support/Hex.hpp"

namespace vesk::testing {

inline std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (value.empty()) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + key + "\":" + value;
  }
  return out + "}";
}

struct ProfileJSON {
  std::string ladder = R"(["wireguard","amneziawg"])";
  std::string wait = "10";
  std::string fronts = R"(["https://front.vesk.example"])";
  std::string urls = R"(["https://packs.vesk.example/v1/pack.json"])";
  std::string entryRequired = "false";

  std::string text() const {
    return jsonObject({{"ladder", ladder},
                       {"handshake_wait_s", wait},
                       {"api_fronts", fronts},
                       {"pack_urls", urls},
                       {"entry_required", entryRequired}});
  }
};

// 2026-09-01T00:00:00Z and two weeks later.
constexpr std::int64_t issuedUnix = 1788220800;
constexpr std::int64_t expiresUnix = 1789430400;
inline Date issued() { return Date::fromUnixSeconds(issuedUnix); }
inline Date expires() { return Date::fromUnixSeconds(expiresUnix); }

inline std::string germanProfile() {
  ProfileJSON profile;
  profile.ladder = R"(["xray-reality","wireguard"])";
  profile.wait = "20";
  profile.entryRequired = "true";
  return profile.text();
}

struct PackJSONText {
  std::string v = "1";
  std::string serial = "42";
  std::string issuedAt = "\"2026-09-01T00:00:00Z\"";
  std::string expiresAt = "\"2026-09-15T00:00:00Z\"";
  std::string defaultProfile = ProfileJSON{}.text();
  std::string profiles = "{\"DE\":" + germanProfile() + "}";

  std::string text() const {
    return jsonObject({{"v", v},
                       {"serial", serial},
                       {"issued_at", issuedAt},
                       {"expires_at", expiresAt},
                       {"default", defaultProfile},
                       {"profiles", profiles}});
  }
};

// The signer of RFC 8032's first test vector.
inline const Ed25519TestSigner& packSigner() {
  static const Ed25519TestSigner signer =
      Ed25519TestSigner::fromSeed(fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
  return signer;
}

inline CountryPackVerifier::Keys keysOf(const std::vector<const Ed25519TestSigner*>& signers) {
  CountryPackVerifier::Keys keys;
  for (const Ed25519TestSigner* signer : signers) {
    const auto key = *platform::Ed25519PublicKey::fromRaw(signer->publicKey());
    keys.emplace(CountryPackVerifier::keyID(key), key);
  }
  return keys;
}

inline CountryPackVerifier packVerifier() { return CountryPackVerifier(keysOf({&packSigner()})); }

inline std::string kidOf(const Ed25519TestSigner& signer) {
  return CountryPackVerifier::keyID(*platform::Ed25519PublicKey::fromRaw(signer.publicKey()));
}

inline std::string signatureFileFor(std::string_view kid, platform::ByteView signature) {
  return jsonObject({{"kid", "\"" + std::string(kid) + "\""}, {"sig", "\"" + platform::base64::encode(signature) + "\""}});
}

// The signature file of `pack` signed by `signer`.
inline std::string signatureFile(std::string_view pack, const Ed25519TestSigner& signer = packSigner()) {
  return signatureFileFor(kidOf(signer), signer.sign(platform::asBytes(pack)));
}

}  // namespace vesk::testing
