#pragma once

// A small bundle in a temporary directory: an Info.plist and language folders
// with "Localizable.strings" tables, written as XML property lists.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/AtomicFile.hpp"
#include "platform/store/Bundle.hpp"
#include "platform/store/PropertyList.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk::testing {

class FixtureBundle {
 public:
  using Table = std::map<std::string, std::string>;

  // With no info, the bundle has no Info.plist.
  explicit FixtureBundle(std::optional<platform::PropertyListValue::Dictionary> info = std::nullopt) {
    if (info) platform::writeFileAtomically(path() / "Info.plist", platform::xmlPropertyList(*info));
  }

  // Adds "<language>.lproj/Localizable.strings" holding `table`.
  FixtureBundle& localization(const std::string& language, const Table& table = {}) {
    const auto folder = path() / (language + ".lproj");
    std::filesystem::create_directories(folder);
    platform::PropertyListValue::Dictionary entries;
    for (const auto& [key, text] : table) entries.emplace(key, text);
    platform::writeFileAtomically(folder / "Localizable.strings", platform::xmlPropertyList(entries));
    return *this;
  }

  const std::filesystem::path& path() const { return directory_.path(); }
  std::shared_ptr<const platform::Bundle> open() const { return platform::Bundle::open(path()); }

 private:
  TemporaryDirectory directory_;
};

}  // namespace vesk::testing
