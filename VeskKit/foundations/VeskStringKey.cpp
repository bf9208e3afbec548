#include "VeskKit/foundations/VeskStringKey.hpp"

#include <algorithm>

namespace vesk {

namespace {

constexpr std::array<std::string_view, veskStringKeyCount> rawValues = {
#define VESK_STRING_KEY(name) #name,
#include "VeskKit/foundations/VeskStringKeys.def"
#undef VESK_STRING_KEY
};

}  // namespace

std::string_view rawValue(VeskStringKey key) { return rawValues[static_cast<std::size_t>(key)]; }

std::optional<VeskStringKey> veskStringKeyFromRawValue(std::string_view text) {
  // The texts are in ascending byte order, which is string_view's order.
  const auto it = std::lower_bound(rawValues.begin(), rawValues.end(), text);
  if (it == rawValues.end() || *it != text) return std::nullopt;
  return static_cast<VeskStringKey>(it - rawValues.begin());
}

std::string localized(VeskStringKey key, const platform::Bundle& bundle) {
  const std::string_view text = rawValue(key);
  return bundle.localizedString(text).value_or(std::string(text));
}

}  // namespace vesk
