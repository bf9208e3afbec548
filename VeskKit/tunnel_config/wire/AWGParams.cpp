#include "VeskKit/tunnel_config/wire/AWGParams.hpp"

#include <ostream>

namespace vesk {

std::string AWGParams::description() {
  return "AWGParams(<redacted: 9 obfuscation parameters>)";
}

platform::Mirror AWGParams::customMirror() {
  return {platform::Mirror::DisplayStyle::structure, {{"values", std::string(platform::redacted)}}};
}

std::ostream& operator<<(std::ostream& os, const AWGParams&) {
  return os << AWGParams::description();
}

}  // namespace vesk

namespace vesk::platform::json {

AWGParams Coding<AWGParams>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  return AWGParams{k.decode<std::int64_t>("jc"), k.decode<std::int64_t>("jmin"), k.decode<std::int64_t>("jmax"),
                   k.decode<std::int64_t>("s1"), k.decode<std::int64_t>("s2"), k.decode<std::int64_t>("h1"),
                   k.decode<std::int64_t>("h2"), k.decode<std::int64_t>("h3"), k.decode<std::int64_t>("h4")};
}

Value Coding<AWGParams>::encode(const AWGParams& params, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("jc", params.jc);
  k.encode("jmin", params.jmin);
  k.encode("jmax", params.jmax);
  k.encode("s1", params.s1);
  k.encode("s2", params.s2);
  k.encode("h1", params.h1);
  k.encode("h2", params.h2);
  k.encode("h3", params.h3);
  k.encode("h4", params.h4);
  return k.take();
}

}  // namespace vesk::platform::json
