#pragma once

// The service's legal documents that the apps open in the browser.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vesk {

enum class VeskLegalDocument : std::uint8_t { terms, privacy, licenses };

inline constexpr std::array<VeskLegalDocument, 3> allVeskLegalDocuments = {
    VeskLegalDocument::terms, VeskLegalDocument::privacy, VeskLegalDocument::licenses};

constexpr std::string_view rawValue(VeskLegalDocument document) {
  switch (document) {
    case VeskLegalDocument::terms: return "terms";
    case VeskLegalDocument::privacy: return "privacy";
    case VeskLegalDocument::licenses: return "licenses";
  }
  return "terms";
}

// The document's path segment on the web site; the same text as rawValue.
constexpr std::string_view slug(VeskLegalDocument document) { return rawValue(document); }

// Exact and case-sensitive: "Terms" names no document.
constexpr std::optional<VeskLegalDocument> veskLegalDocumentFromRawValue(std::string_view text) {
  for (const VeskLegalDocument document : allVeskLegalDocuments) {
    if (rawValue(document) == text) return document;
  }
  return std::nullopt;
}

}  // namespace vesk

// Hashes as its text does.
template <>
struct std::hash<vesk::VeskLegalDocument> {
  std::size_t operator()(vesk::VeskLegalDocument document) const noexcept {
    return std::hash<std::string_view>{}(vesk::rawValue(document));
  }
};
