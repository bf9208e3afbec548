#pragma once

// The technical facts a contact request may carry: operating system, device,
// kind of network and app version, as the app words them.
//
// JSON form: "os", "device", "network_kind", "app_version", all required
// strings, written in that order.

#include <string>

#include "platform/core/JSON.hpp"

namespace vesk {

struct SupportDiagnostics {
  std::string os;
  std::string device;
  std::string networkKind;
  std::string appVersion;

  SupportDiagnostics(std::string os, std::string device, std::string networkKind, std::string appVersion);

  // Whether the object, encoded by `encoder` with its settings as they are
  // (a pretty-printing encoder writes more bytes), stays within
  // SupportLimits::diagnosticsBytes. False when encoding fails.
  [[nodiscard]] bool fitsServerCap(const platform::json::JSONEncoder& encoder) const;

  // Member by member, texts as Unicode text.
  friend bool operator==(const SupportDiagnostics& a, const SupportDiagnostics& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<SupportDiagnostics> {
  static SupportDiagnostics decode(const Decoder& d);
  static Value encode(const SupportDiagnostics& diagnostics, const Encoder& e);
};

}  // namespace vesk::platform::json
