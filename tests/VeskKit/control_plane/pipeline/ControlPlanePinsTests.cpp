/*
 * Feeds App Transport Security trees to ControlPlanePins::fromATS, once as property-list
 * dictionaries and once as parsed JSON, and compares what comes back with an expected value. Two
 * small wrappers catch PinError and return it, so one table can hold successful pins and errors
 * side by side. The lookup goes from NSPinnedDomains to the host to its identities, and the error
 * tells how far it got. The pins themselves are tested first, without a tree.
 */
#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace vesk {
namespace {

using PinError = ControlPlanePins::PinError;
using platform::PropertyListValue;
using Dictionary = PropertyListValue::Dictionary;
using Array = PropertyListValue::Array;

constexpr const char* host = "api.vesk.example";
// Both pins have 44 characters, the length of a 32-byte digest in padded Base64. The last
// character is the padding sign, which the matching test cuts off.
const std::string pinA = "r/mIkG3eEpVdm+u/ko/cwxzOMo1bk4TyHIlByibiA5E=";
const std::string pinB = "YLh1dUR9y6Kja30RrAn7JKnbQG/uEtLMkBgFF2Fuihg=";

// A PinError comes back as a value; an exception of another type escapes and fails the test that
// called.
std::variant<ControlPlanePins, PinError> fromPropertyList(const Dictionary& ats, std::string_view forHost = host) {
  try {
    return ControlPlanePins::fromATS(ats, forHost);
  } catch (const PinError& error) {
    return error;
  }
}

std::variant<ControlPlanePins, PinError> fromJSON(const char* text, std::string_view forHost = host) {
  try {
    return ControlPlanePins::fromATS(platform::json::Value::parse(text), forHost);
  } catch (const PinError& error) {
    return error;
  }
}

// The identities come in as a plain PropertyListValue, so that a test can put something other than
// a list in their place.
Dictionary withIdentities(PropertyListValue identities) {
  return Dictionary{{"NSPinnedDomains", Dictionary{{host, Dictionary{{"NSPinnedCAIdentities", identities}}}}}};
}

TEST(ControlPlanePinsTests, AValueAlwaysHoldsAPin) {
  // EXPECT_THROW checks the type but drops the exception, so the construction is repeated below to
  // look at which PinError it was.
  EXPECT_THROW(ControlPlanePins({}), PinError);
  try {
    ControlPlanePins({});
  } catch (const PinError& error) {
    EXPECT_EQ(error, PinError::empty());
  }
  const ControlPlanePins one({pinA});
  EXPECT_FALSE(one.hasRotationMargin());
  EXPECT_TRUE(ControlPlanePins({pinA, pinB}).hasRotationMargin());
  // One pin in common is enough, wherever it stands in the list; an empty list has nothing in
  // common and does not match.
  EXPECT_TRUE(one.matches({"other", pinA}));
  EXPECT_FALSE(one.matches({pinB}));
  EXPECT_FALSE(one.matches({}));
  // The first 43 characters lack the padding sign, so this shows that a pin must match as a whole
  // and not by its beginning.
  EXPECT_FALSE(one.matches({pinA.substr(0, 43)}));
}

TEST(ControlPlanePinsTests, ReadsThePinsOfTheHostFromAPropertyList) {
  // Four entries stand under the host and two are usable: the one with another key and the one
  // with a number are skipped, which leaves pinA and pinB in that order. The pin "x" of the other
  // host must not appear.
  const Dictionary withOtherKeys =
      Dictionary{{"NSAllowsArbitraryLoads", false},
                 {"NSPinnedDomains",
                  Dictionary{{"other.example", Dictionary{{"NSPinnedCAIdentities",
                                                           Array{Dictionary{{"SPKI-SHA256-BASE64", "x"}}}}}},
                             {host, Dictionary{{"NSIncludesSubdomains", true},
                                               {"NSPinnedCAIdentities",
                                                Array{Dictionary{{"SPKI-SHA256-BASE64", pinA}},
                                                      Dictionary{{"Other", "y"}},
                                                      Dictionary{{"SPKI-SHA256-BASE64", 7}},
                                                      Dictionary{{"SPKI-SHA256-BASE64", pinB}}}}}}}}};
  // Whatever fails before the host's dictionary is reached gives noPinnedDomain with the host as
  // the caller spelled it; whatever fails after it gives empty. A dictionary without a usable pin
  // is passed over, but a list element that is no dictionary voids the whole list, valid pins
  // included.
  const struct {
    const char* what;
    Dictionary ats;
    std::string_view host;
    std::variant<ControlPlanePins, PinError> expected;
  } cases[] = {
      {"pins in order, unusable entries skipped", withOtherKeys, host, ControlPlanePins({pinA, pinB})},
      {"host in other letter case", withOtherKeys, "API.vesk.example", PinError::noPinnedDomain("API.vesk.example")},
      {"no NSPinnedDomains", Dictionary{{"NSAllowsArbitraryLoads", false}}, host, PinError::noPinnedDomain(host)},
      {"NSPinnedDomains not a dictionary", Dictionary{{"NSPinnedDomains", Array{}}}, host,
       PinError::noPinnedDomain(host)},
      {"host entry not a dictionary", Dictionary{{"NSPinnedDomains", Dictionary{{host, "pin"}}}}, host,
       PinError::noPinnedDomain(host)},
      {"no identities", Dictionary{{"NSPinnedDomains", Dictionary{{host, Dictionary{}}}}}, host, PinError::empty()},
      {"identities not a list", withIdentities(Dictionary{{"SPKI-SHA256-BASE64", pinA}}), host, PinError::empty()},
      {"no identity has a pin", withIdentities(Array{Dictionary{{"SPKI-SHA1-BASE64", pinA}}}), host,
       PinError::empty()},
      {"a list holding something else than identities",
       withIdentities(Array{Dictionary{{"SPKI-SHA256-BASE64", pinA}}, "stray"}), host, PinError::empty()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromPropertyList(c.ats, c.host), c.expected) << c.what;
  }
}

TEST(ControlPlanePinsTests, ReadsTheSameTreeInJSON) {
  // A null pin and an empty object are skipped like their property-list counterparts, while the
  // number 1 in the list voids it. The host in capitals is not found, since the keys are compared
  // with letter case.
  const struct {
    const char* json;
    std::variant<ControlPlanePins, PinError> expected;
  } cases[] = {
      {R"({"NSPinnedDomains":{"api.vesk.example":{"NSPinnedCAIdentities":[{"SPKI-SHA256-BASE64":"a"},{},
          {"SPKI-SHA256-BASE64":null},{"SPKI-SHA256-BASE64":"b"}]}}})",
       ControlPlanePins({"a", "b"})},
      {R"({"NSPinnedDomains":{"API.VESK.EXAMPLE":{"NSPinnedCAIdentities":[{"SPKI-SHA256-BASE64":"a"}]}}})",
       PinError::noPinnedDomain(host)},
      {R"({"NSPinnedDomains":[]})", PinError::noPinnedDomain(host)},
      {R"([])", PinError::noPinnedDomain(host)},
      {R"({"NSPinnedDomains":{"api.vesk.example":{"NSPinnedCAIdentities":"a"}}})", PinError::empty()},
      {R"({"NSPinnedDomains":{"api.vesk.example":{"NSPinnedCAIdentities":[{"SPKI-SHA256-BASE64":"a"},1]}}})",
       PinError::empty()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromJSON(c.json), c.expected) << c.json;
  }
}

TEST(ControlPlanePinsTests, ErrorsDescribeThemselves) {
  EXPECT_STREQ(PinError::noPinnedDomain("api.vesk.example").what(), "noPinnedDomain(\"api.vesk.example\")");
  EXPECT_STREQ(PinError::empty().what(), "empty");
}

}  // namespace
}  // namespace vesk
