#pragma once

// The debugger's view of a value: its display style and its children, each a
// label with the text shown for it, in order. A value that holds a secret
// offers this view with "<redacted>" in place of every secret, and has no
// other way to print itself.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

struct Mirror {
  enum class DisplayStyle { structure, classInstance, enumeration };

  struct Child {
    std::string label;
    std::string text;
    friend bool operator==(const Child&, const Child&) = default;
  };

  DisplayStyle displayStyle = DisplayStyle::structure;
  std::vector<Child> children;

  friend bool operator==(const Mirror&, const Mirror&) = default;
};

// What a secret prints as, everywhere.
inline constexpr std::string_view redacted = "<redacted>";

}  // namespace vesk::platform
