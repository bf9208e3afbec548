/*
 * Compares, hashes and codes a server by its three texts. Equality and hash must cover the same
 * members through the same canonical text functions, or equal servers could land in different hash
 * buckets.
 */
#include "VeskKit/foundations/TunnelServer.hpp"

#include "VeskKit/foundations/HashCombine.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const TunnelServer& a, const TunnelServer& b) {
  return platform::text::canonicallyEqual(a.id, b.id) && platform::text::canonicallyEqual(a.city, b.city) &&
         platform::text::canonicallyEqual(a.countryCode, b.countryCode);
}

}  // namespace vesk

std::size_t std::hash<vesk::TunnelServer>::operator()(const vesk::TunnelServer& server) const {
  using vesk::platform::text::canonicalHash;
  // A byte hash would not do: "é" may be stored as C3 A9 or as 65 CC 81, and operator== treats
  // both as equal.
  std::size_t seed = canonicalHash(server.id);
  seed = vesk::detail::hashCombine(seed, canonicalHash(server.city));
  return vesk::detail::hashCombine(seed, canonicalHash(server.countryCode));
}

namespace vesk::platform::json {

TunnelServer Coding<TunnelServer>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  // All three arguments are strings, so their order is checked by nothing but the constructor's
  // parameter list.
  return TunnelServer(c.decode<std::string>("id"), c.decode<std::string>("city"),
                      c.decode<std::string>("countryCode"));
}

Value Coding<TunnelServer>::encode(const TunnelServer& server, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("id", server.id);
  c.encode("city", server.city);
  c.encode("countryCode", server.countryCode);
  return c.take();
}

}  // namespace vesk::platform::json
