#pragma once

// The service's legal documents that the apps open in the browser.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "VeskKit/foundations/EnumerationWords.hpp"

namespace vesk {

enum class VeskLegalDocument : std::uint8_t { terms, privacy, licenses };

template <>
struct EnumerationWords<VeskLegalDocument> {
  static constexpr std::string_view typeName = "VeskLegalDocument";
  static constexpr std::array<std::pair<VeskLegalDocument, std::string_view>, 3> table = {{
      {VeskLegalDocument::terms, "terms"},
      {VeskLegalDocument::privacy, "privacy"},
      {VeskLegalDocument::licenses, "licenses"},
  }};
};

// In declaration order.
inline constexpr const auto& allVeskLegalDocuments = enumerationCases<VeskLegalDocument>;

// The document's path segment on the web site; the same text as rawValue.
constexpr std::string_view slug(VeskLegalDocument document) { return rawValue(document); }

// Exact and case-sensitive: "Terms" names no document.
constexpr std::optional<VeskLegalDocument> veskLegalDocumentFromRawValue(std::string_view text) {
  return enumerationFromWord<VeskLegalDocument>(text);
}

}  // namespace vesk

// Hashes as its text does.
template <>
struct std::hash<vesk::VeskLegalDocument> {
  std::size_t operator()(vesk::VeskLegalDocument document) const noexcept {
    return std::hash<std::string_view>{}(vesk::rawValue(document));
  }
};
