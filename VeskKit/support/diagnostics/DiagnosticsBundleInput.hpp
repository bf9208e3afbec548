#pragma once

// What the app collects for the plain-text diagnostics export: versions,
// device, network and tunnel settings, all as the app words them.

#include <optional>
#include <string>

namespace vesk {

struct DiagnosticsBundleInput {
  std::string appVersionName;
  std::string appBuildNumber;
  std::string osVersion;
  std::string deviceModel;
  std::string networkType;
  std::string vpnState;
  // Shown only when present, the empty text included.
  std::optional<std::string> lastErrorLabel;
  std::string dnsMode;
  bool ipv6LeakProtection = false;
  bool lanBypass = false;
  std::string locale;
  std::string theme;

  // Member by member, texts as Unicode text.
  friend bool operator==(const DiagnosticsBundleInput& a, const DiagnosticsBundleInput& b);
};

}  // namespace vesk
