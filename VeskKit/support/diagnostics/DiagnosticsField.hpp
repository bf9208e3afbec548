#pragma once

// One line of the diagnostics export, identified by its label.

#include <string>

namespace vesk {

struct DiagnosticsField {
  std::string label;
  std::string value;

  const std::string& id() const { return label; }

  friend bool operator==(const DiagnosticsField&, const DiagnosticsField&) = default;
};

}  // namespace vesk
