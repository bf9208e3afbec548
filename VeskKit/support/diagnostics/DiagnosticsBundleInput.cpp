#include "VeskKit/support/diagnostics/DiagnosticsBundleInput.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

bool operator==(const DiagnosticsBundleInput& a, const DiagnosticsBundleInput& b) {
  using platform::text::sameText;
  return sameText(a.appVersionName, b.appVersionName) && sameText(a.appBuildNumber, b.appBuildNumber) &&
         sameText(a.osVersion, b.osVersion) && sameText(a.deviceModel, b.deviceModel) &&
         sameText(a.networkType, b.networkType) && sameText(a.vpnState, b.vpnState) &&
         sameText(a.lastErrorLabel, b.lastErrorLabel) && sameText(a.dnsMode, b.dnsMode) &&
         a.ipv6LeakProtection == b.ipv6LeakProtection && a.lanBypass == b.lanBypass &&
         sameText(a.locale, b.locale) && sameText(a.theme, b.theme);
}

}  // namespace vesk
