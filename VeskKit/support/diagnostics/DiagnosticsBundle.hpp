#pragma once

// The plain-text diagnostics a user may read or share by hand. English
// literals whatever the interface language; values exactly as the app passes
// them (nothing trimmed, escaped or shortened; a value may hold line
// breaks). Pure and total: any thread.

#include <string>
#include <vector>

#include "VeskKit/support/diagnostics/DiagnosticsBundleInput.hpp"
#include "VeskKit/support/diagnostics/DiagnosticsField.hpp"

namespace vesk {

struct DiagnosticsBundle {
  DiagnosticsBundle() = delete;

  // "App version", "iOS" (on every platform), "Device", "Locale", "Theme",
  // "Network type", "VPN state", "Last connection error" (only when the
  // input has one), "DNS mode", "Block IPv6 leaks", "Local network access"
  // ("On"/"Off"): ten or eleven fields, in this order.
  static std::vector<DiagnosticsField> fields(const DiagnosticsBundleInput& input);

  // The header sentence, an empty line, one "label: value" line per field,
  // an empty line and the list of what is never included, joined by single
  // line feeds, with none after the last line.
  static std::string render(const DiagnosticsBundleInput& input);
};

}  // namespace vesk
