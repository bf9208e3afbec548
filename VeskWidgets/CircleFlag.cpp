#include "VeskWidgets/CircleFlag.hpp"

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

constexpr CircleFlag::Flag storedFlags[] = {
#include "CircleFlagTable.inc"
};

}  // namespace

std::span<const CircleFlag::Flag> CircleFlag::flags() { return storedFlags; }

const std::unordered_map<std::string, std::string>& CircleFlag::assetNames() {
  static const auto table = [] {
    std::unordered_map<std::string, std::string> names;
    names.reserve(std::size(storedFlags));
    for (const Flag& flag : storedFlags) {
      names.emplace(flag.code, flag.assetName);
    }
    return names;
  }();
  return table;
}

CircleFlag::Resolution CircleFlag::resolve(std::string_view countryCode) {
  std::string normalised =
      platform::text::uppercased(platform::text::trimmingWhitespaceAndNewlines(countryCode), "");
  if (normalised.empty()) {
    return Resolution::empty();
  }
  const auto& names = assetNames();
  if (const auto found = names.find(normalised); found != names.end()) {
    return Resolution::asset(found->second);
  }
  return Resolution::code(std::move(normalised));
}

}  // namespace vesk
