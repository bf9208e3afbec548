#include "VeskKit/support/diagnostics/DiagnosticsBundle.hpp"

namespace vesk {

namespace {

constexpr const char* header =
    "Vesk diagnostics \u2014 generated on this device. Nothing is sent unless you choose to share this text.";
constexpr const char* footer =
    "Never included in this export: browsing traffic, DNS query contents, destination IPs or hostnames, Wi-Fi "
    "network name, the configured custom DNS address, encryption keys, account email, server names or addresses.";

std::string onOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

std::vector<DiagnosticsField> DiagnosticsBundle::fields(const DiagnosticsBundleInput& input) {
  std::vector<DiagnosticsField> out = {
      {"App version", input.appVersionName + " (" + input.appBuildNumber + ")"},
      {"iOS", input.osVersion},
      {"Device", input.deviceModel},
      {"Locale", input.locale},
      {"Theme", input.theme},
      {"Network type", input.networkType},
      {"VPN state", input.vpnState},
  };
  if (input.lastErrorLabel) out.push_back({"Last connection error", *input.lastErrorLabel});
  out.push_back({"DNS mode", input.dnsMode});
  out.push_back({"Block IPv6 leaks", onOff(input.ipv6LeakProtection)});
  out.push_back({"Local network access", onOff(input.lanBypass)});
  return out;
}

std::string DiagnosticsBundle::render(const DiagnosticsBundleInput& input) {
  std::string out = header;
  out += "\n\n";
  for (const DiagnosticsField& field : fields(input)) {
    out += field.label;
    out += ": ";
    out += field.value;
    out += '\n';
  }
  out += '\n';
  out += footer;
  return out;
}

}  // namespace vesk
