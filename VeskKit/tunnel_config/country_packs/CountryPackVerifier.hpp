#pragma once

// Accepts a country pack only when its detached signature file names a
// trusted Ed25519 key, the signature verifies over the pack's exact bytes,
// every member has its type and range, and the pack is inside its validity
// period and not older than the caller allows. Every refusal is a
// CountryPackError; the checks run in a fixed order and the first failing
// one decides the word. A plain value: callable from any thread.
//
// The pack: one JSON object with "v" (1), "serial" (whole, 0 to 2^53 - 1),
// "issued_at" and "expires_at" ("YYYY-MM-DDTHH:MM:SSZ"), "default" (a
// profile) and "profiles" (two capital letters to a profile); a profile has
// "ladder", "handshake_wait_s", "api_fronts", "pack_urls" and
// "entry_required". The signature file: one JSON object of at most 1024 bytes
// with "kid" (8 lower-case hexadecimal digits) and "sig" (the 64-byte
// signature in padded standard base64). Other members are ignored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/country_packs/CountryPack.hpp"
#include "VeskKit/tunnel_config/country_packs/CountryPackError.hpp"
#include "platform/core/Date.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/Ed25519.hpp"

namespace vesk {

class CountryPackVerifier {
 public:
  // Key id (8 lower-case hexadecimal digits) to public key.
  using Keys = std::map<std::string, platform::Ed25519PublicKey>;

  static constexpr std::size_t maxPackBytes = 65536;
  static constexpr std::size_t maxSignatureFileBytes = 1024;
  static constexpr std::int64_t maxLifetime = 3888000;  // 45 days, in seconds
  static constexpr std::int64_t maxFutureSkew = 86400;  // seconds
  static constexpr std::int64_t maxSerial = 9007199254740991;  // 2^53 - 1
  // The only names a ladder keeps, in no particular order.
  static constexpr std::array<std::string_view, 3> protocols = {"wireguard", "amneziawg", "xray-reality"};

  // The service's pack-signing keys, from the VESK_COUNTRY_PACK_KEYS build
  // setting. Empty unless a build configures it, and a verifier built from
  // an empty table accepts no pack ("unknown_kid").
  static const Keys& productionKeys();

  // Keeps only the entries whose id is keyID(of:) their key; the others are
  // dropped without notice.
  explicit CountryPackVerifier(const Keys& keys);

  // The first four bytes of SHA-256 over the key's 32 raw bytes, as 8
  // lower-case hexadecimal digits.
  static std::string keyID(const platform::Ed25519PublicKey& key);

  const Keys& keys() const { return keys_; }

  // The pack, when it passes every check against `minSerial` and `now`, in
  // this order: sizes, the signature file's form, the key id, the signature,
  // the pack's content (parsePack), expiry (`now` at or after `expiresAt`),
  // issue time (more than a day after `now`), serial (below `minSerial`).
  // Throws CountryPackError.
  CountryPack verify(platform::ByteView pack, platform::ByteView signature, std::int64_t minSerial,
                     Date now) const;

  // The pack's content alone, checked for size, form, types and ranges but
  // neither signature nor time nor serial: for a pack whose signature has
  // already been verified. Throws CountryPackError.
  static CountryPack parsePack(platform::ByteView pack);

 private:
  Keys keys_;
};

}  // namespace vesk
