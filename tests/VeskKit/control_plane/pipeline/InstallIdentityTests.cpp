/*
 * Checks that an install ID is read from the user defaults if a proper UUID is stored there, and
 * is otherwise made, stored and returned again on the next call.
 */
#include "VeskKit/control_plane/pipeline/InstallIdentity.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/support/InMemoryUserDefaults.hpp"

namespace vesk {
namespace {

// The fixed 4 and the choice of 8, 9, a or b are the version and variant digits of a random UUID.
const std::regex lowerCaseUUID("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(InstallIdentityTests, AStoredUUIDIsReturnedAsStored) {
  // Neither value is a version 4 UUID, and one is in capitals: a stored ID is not held to the form
  // of new ones, nor rewritten.
  for (const auto* stored : {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3f2504e0-4f89-11d3-9a0c-0305e82c3301"}) {
    testing::InMemoryUserDefaults defaults(platform::PropertyListValue::Dictionary{{"vesk.installID", stored}});
    EXPECT_EQ(InstallIdentity::current(defaults), stored);
    EXPECT_EQ(defaults.writeCount(), 0);
  }
}

TEST(InstallIdentityTests, AnythingElseIsReplacedByANewStoredUUID) {
  // The first entry stands for a key that is not set; the nil UUID is refused although its form is
  // right.
  const std::vector<std::optional<platform::PropertyListValue>> stored = {
      std::nullopt,
      platform::PropertyListValue("00000000-0000-0000-0000-000000000000"),
      platform::PropertyListValue("not a uuid"),
      platform::PropertyListValue("3F2504E04F8911D39A0C0305E82C3301"),
      platform::PropertyListValue("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"),
      platform::PropertyListValue("3F2504E0-4F89-11D3-9A0C-0305E82C330G"),
      platform::PropertyListValue(std::int64_t{7}),
  };
  std::set<std::string> seen;
  for (const auto& value : stored) {
    testing::InMemoryUserDefaults defaults;
    if (value) defaults.set("vesk.installID", *value);
    const auto id = InstallIdentity::current(defaults);
    EXPECT_TRUE(std::regex_match(id, lowerCaseUUID)) << id;
    EXPECT_EQ(defaults.string("vesk.installID"), id);
    EXPECT_EQ(InstallIdentity::current(defaults), id) << "the next call finds the stored one";
    seen.insert(id);
  }
  // Each starting value must lead to an ID of its own, so seven different ones are expected.
  EXPECT_EQ(seen.size(), stored.size());
}

}  // namespace
}  // namespace vesk
