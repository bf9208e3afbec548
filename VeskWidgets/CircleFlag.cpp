#include "VeskWidgets/CircleFlag.hpp"

#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/VeskGlyph.hpp"
#include "platform/core/Text.hpp"
#include "platform/store/Bundle.hpp"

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

platform::View CircleFlag::ring() {
  return platform::View::strokeBorder(platform::Shape::circle(), RoomPalette::hairline(), platform::StrokeStyle{});
}

platform::View CircleFlag::body(VeskAccent accent) const {
  using platform::View;
  View flag;
  if (countryCode == "auto") {
    VeskGlyph bolt(Glyph::bolt(), RoomPalette::accentFill(accent), 0.62 * size);
    bolt.accent = accent;
    flag = bolt.body().frame(size, size);
  } else {
    const Resolution resolution = resolve(countryCode);
    switch (resolution.kind()) {
      case Resolution::Kind::asset: {
        // The asset name comes from the flag table alone, never from the
        // code, so the file name cannot reach outside the Flags folder.
        const auto& bundlePath = platform::Bundle::main()->bundlePath();
        const auto file = bundlePath.empty() ? std::filesystem::path()
                                             : bundlePath / "Flags" / (resolution.text() + ".svg");
        flag = View::image(file)
                   .resizable()
                   .scaledToFill()
                   .frame(size, size)
                   .clipShape(platform::Shape::circle())
                   .overlay(ring());
        break;
      }
      case Resolution::Kind::code:
        flag = View::text(resolution.text())
                   .font(platform::Font::system(0.38 * size, platform::FontWeight::semibold,
                                                platform::FontDesign::monospaced))
                   .foregroundColor(RoomPalette::fg2())
                   .lineLimit(1)
                   .minimumScaleFactor(0.4)
                   .padding(platform::Edge::horizontal, 2)
                   .frame(size, size)
                   .overlay(ring());
        break;
      case Resolution::Kind::empty:
        flag = View::color(platform::Color::clear()).frame(size, size);
        break;
    }
  }
  return flag.accessibilityHidden(true);
}

}  // namespace vesk
