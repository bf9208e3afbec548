#pragma once

// Every text key of the product. Presentation values name the texts they show
// by a key, and whoever draws them turns the key into text at that moment
// through a bundle's string table "Localizable". The key texts are the
// enumerators' names; the enumerators are declared in ascending byte order of
// those texts, so the order of the key list is the order of the enumeration.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/Bundle.hpp"

namespace vesk {

enum class VeskStringKey : std::uint16_t {
#define VESK_STRING_KEY(name) name,
#include "VeskKit/foundations/VeskStringKeys.def"
#undef VESK_STRING_KEY
};

inline constexpr std::size_t veskStringKeyCount = 0
#define VESK_STRING_KEY(name) +1
#include "VeskKit/foundations/VeskStringKeys.def"
#undef VESK_STRING_KEY
    ;

// Every key, in declaration (byte) order.
inline constexpr std::array<VeskStringKey, veskStringKeyCount> allVeskStringKeys = [] {
  std::array<VeskStringKey, veskStringKeyCount> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<VeskStringKey>(i);
  return keys;
}();

// The key text: "widget_status_signed_out" for VeskStringKey::widget_status_signed_out.
std::string_view rawValue(VeskStringKey key);

// The key whose text equals `text` byte for byte; nothing for every other
// text, the empty one included. No trimming, case folding or normalisation.
std::optional<VeskStringKey> veskStringKeyFromRawValue(std::string_view text);

// The key's text in `bundle`'s table "Localizable", or the key text itself
// when the table has no entry for it.
std::string localized(VeskStringKey key, const platform::Bundle& bundle);

}  // namespace vesk

// Hashes as the key text does, so a key and its text hash alike.
template <>
struct std::hash<vesk::VeskStringKey> {
  std::size_t operator()(vesk::VeskStringKey key) const noexcept {
    return std::hash<std::string_view>{}(vesk::rawValue(key));
  }
};
