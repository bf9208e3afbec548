#include "VeskKit/foundations/VeskStringKey.hpp"

#include <algorithm>

namespace vesk {

namespace {

constexpr std::array<std::string_view, veskStringKeyCount> rawValues = {
#define VESK_STRING_KEY(name) #name,
#include "VeskKit/foundations/VeskStringKeys.def"
#undef VESK_STRING_KEY
};

// Lookup is a binary search over the texts: a key listed out of byte order,
// or twice, would not be found, so such a table does not build.
constexpr bool strictlyAscending(const std::array<std::string_view, veskStringKeyCount>& texts) {
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (!(texts[i - 1] < texts[i])) return false;
  }
  return true;
}
static_assert(strictlyAscending(rawValues), "VeskStringKeys.def must list its texts in ascending byte order, each once");

}  // namespace

std::string_view rawValue(VeskStringKey key) { return rawValues[static_cast<std::size_t>(key)]; }

std::optional<VeskStringKey> veskStringKeyFromRawValue(std::string_view text) {
  // The texts are in ascending byte order, which is string_view's order
  // (checked above when this builds).
  const auto it = std::lower_bound(rawValues.begin(), rawValues.end(), text);
  if (it == rawValues.end() || *it != text) return std::nullopt;
  return static_cast<VeskStringKey>(it - rawValues.begin());
}

std::string localized(VeskStringKey key, const platform::Bundle& bundle) {
  const std::string_view text = rawValue(key);
  return bundle.localizedString(text).value_or(std::string(text));
}

}  // namespace vesk
