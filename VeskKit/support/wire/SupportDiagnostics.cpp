#include "VeskKit/support/wire/SupportDiagnostics.hpp"

#include "VeskKit/support/wire/SupportLimits.hpp"
#include "platform/core/Text.hpp"

namespace vesk {

SupportDiagnostics::SupportDiagnostics(std::string os, std::string device, std::string networkKind,
                                       std::string appVersion)
    : os(std::move(os)), device(std::move(device)), networkKind(std::move(networkKind)),
      appVersion(std::move(appVersion)) {}

bool SupportDiagnostics::fitsServerCap(const platform::json::JSONEncoder& encoder) const {
  try {
    return encoder.encode(*this).size() <= SupportLimits::diagnosticsBytes;
  } catch (const platform::json::EncodingError&) {
    return false;
  }
}

bool operator==(const SupportDiagnostics& a, const SupportDiagnostics& b) {
  using platform::text::sameText;
  return sameText(a.os, b.os) && sameText(a.device, b.device) && sameText(a.networkKind, b.networkKind) &&
         sameText(a.appVersion, b.appVersion);
}

}  // namespace vesk

namespace vesk::platform::json {

SupportDiagnostics Coding<SupportDiagnostics>::decode(const Decoder& d) {
  const KeyedDecoder c = d.keyed();
  return SupportDiagnostics(c.decode<std::string>("os"), c.decode<std::string>("device"),
                            c.decode<std::string>("network_kind"), c.decode<std::string>("app_version"));
}

Value Coding<SupportDiagnostics>::encode(const SupportDiagnostics& diagnostics, const Encoder& e) {
  KeyedEncoder c(e);
  c.encode("os", diagnostics.os);
  c.encode("device", diagnostics.device);
  c.encode("network_kind", diagnostics.networkKind);
  c.encode("app_version", diagnostics.appVersion);
  return c.take();
}

}  // namespace vesk::platform::json
