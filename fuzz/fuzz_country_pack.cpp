// A fetched country pack and its signature file go through the verifier:
// no pair may crash or hang it, it fails only with its own error words, and
// whatever it accepts keeps every promise of the pack's form. The input is
// the signature file, one zero byte, then the pack; the key is RFC 8032's
// first test key, so the seed corpus holds a pair that verifies.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VeskKit/tunnel_config/country_packs/CountryPackVerifier.hpp"

namespace {

using vesk::CountryPack;
using vesk::CountryPackProfile;
using vesk::CountryPackVerifier;

const CountryPackVerifier& verifier() {
  static const CountryPackVerifier instance = [] {
    static const std::uint8_t raw[32] = {0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe,
                                         0xd3, 0xc9, 0x64, 0x07, 0x3a, 0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6,
                                         0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68, 0xf7, 0x07, 0x51, 0x1a};
    const auto key = *vesk::platform::Ed25519PublicKey::fromRaw(raw);
    CountryPackVerifier::Keys keys;
    keys.emplace(CountryPackVerifier::keyID(key), key);
    return CountryPackVerifier(keys);
  }();
  return instance;
}

bool isAddress(const std::string& text) { return text.size() > 8 && text.rfind("https://", 0) == 0; }

void check(const CountryPackProfile& profile) {
  if (profile.ladder.empty() || profile.ladder.size() > CountryPackVerifier::protocols.size()) std::abort();
  for (std::size_t i = 0; i < profile.ladder.size(); ++i) {
    const auto& known = CountryPackVerifier::protocols;
    if (std::find(known.begin(), known.end(), profile.ladder[i]) == known.end()) std::abort();
    if (std::find(profile.ladder.begin(), profile.ladder.begin() + static_cast<std::ptrdiff_t>(i),
                  profile.ladder[i]) != profile.ladder.begin() + static_cast<std::ptrdiff_t>(i)) {
      std::abort();
    }
  }
  if (profile.handshakeWaitS < 5 || profile.handshakeWaitS > 30) std::abort();
  for (const auto* list : {&profile.apiFronts, &profile.packURLs}) {
    if (list->empty() || list->size() > 8 || !std::all_of(list->begin(), list->end(), isAddress)) std::abort();
  }
  for (const std::string& origin : profile.apiFronts) {
    if (origin.find('/', 8) != std::string::npos) std::abort();
  }
}

void check(const CountryPack& pack) {
  if (pack.v != 1 || pack.serial < 0 || pack.serial > CountryPackVerifier::maxSerial) std::abort();
  const double lifetime = pack.expiresAt.timeIntervalSince(pack.issuedAt);
  if (lifetime < 1 || lifetime > CountryPackVerifier::maxLifetime) std::abort();
  check(pack.defaultProfile);
  for (const auto& [code, profile] : pack.profiles) {
    if (code.size() != 2 || code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') std::abort();
    check(profile);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t signatureLength = split ? static_cast<std::size_t>(split - data) : 0;
  const vesk::platform::ByteView signature(data, signatureLength);
  const vesk::platform::ByteView pack = split ? vesk::platform::ByteView(split + 1, size - signatureLength - 1)
                                              : vesk::platform::ByteView(data, size);
  const vesk::Date now = vesk::Date::fromUnixSeconds(1788224400);  // 2026-09-01T01:00:00Z
  try {
    const CountryPack verified = verifier().verify(pack, signature, 0, now);
    check(verified);
    if (!(now < verified.expiresAt)) std::abort();
  } catch (const vesk::CountryPackError&) {
  }
  // Signatures stop almost every mutated pack early; the content is also
  // read on its own, as the store reads a pack outside its window.
  try {
    check(CountryPackVerifier::parsePack(pack));
  } catch (const vesk::CountryPackError&) {
  }
  return 0;
}
