/*
 * Checks how tunnel settings turn into JSON and back. Decoding goes through `read`, so the
 * fallback, rejection and round-trip cases run the same decoder setup. Leniency stops at absent,
 * null and unknown members: a known member of the wrong type rejects the whole text.
 */
#include "VeskKit/tunnel_config/plan/TunnelSettings.hpp"

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace;
// failed comparisons then print JSON.
void PrintTo(const TunnelSettings& s, std::ostream* os) {
  *os << platform::json::encode(s);
}

namespace {

TunnelSettings read(std::string_view text) {
  return VeskJSON::decoder().decode<TunnelSettings>(text);
}

TEST(TunnelSettingsTests, MissingOrNullMembersTakeTheSecureDefaults) {
  // Values are type-checked but not range-checked: -1, 0 and "not an address" come through as
  // given. An empty DNS string stays set rather than becoming unset, and the unknown "theme" is
  // ignored.
  struct Case {
    const char* json;
    TunnelSettings expected;
  } cases[] = {
      {"{}", TunnelSettings::secureDefault},
      {R"({"custom_keepalive_seconds":null,"custom_mtu":null,"leak_protection":null,"lan_bypass":null,)"
       R"("custom_dns_ipv4":null})",
       TunnelSettings::secureDefault},
      {R"({"leak_protection":false})", TunnelSettings(std::nullopt, std::nullopt, false, false, std::nullopt)},
      {R"({"lan_bypass":true})", TunnelSettings(std::nullopt, std::nullopt, true, true, std::nullopt)},
      {R"({"custom_keepalive_seconds":5,"custom_mtu":9000,"custom_dns_ipv4":"","theme":"dark"})",
       TunnelSettings(5, 9000, true, false, "")},
      {R"({"custom_keepalive_seconds":-1,"custom_mtu":0,"custom_dns_ipv4":"not an address"})",
       TunnelSettings(-1, 0, true, false, "not an address")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.json), c.expected) << c.json;
  }
  // The first two rows compare with `secureDefault` itself, so its actual values are pinned here.
  EXPECT_EQ(TunnelSettings::secureDefault, TunnelSettings(std::nullopt, std::nullopt, true, false, std::nullopt));
}

TEST(TunnelSettingsTests, APresentMemberOfTheWrongTypeFailsTheWhole) {
  // Nothing is coerced: 1400.5 isn't cut to 1400, nor is 1 taken as true.
  for (const char* json : {R"({"leak_protection":1})", R"({"lan_bypass":"false"})", R"({"custom_mtu":"1400"})",
                           R"({"custom_mtu":1400.5})", R"({"custom_keepalive_seconds":true})",
                           R"({"custom_dns_ipv4":["1.1.1.1"]})", "[]", "null"}) {
    EXPECT_THROW(read(json), platform::json::DecodingError) << json;
  }
}

TEST(TunnelSettingsTests, WritesInOrderAndAlwaysBothFlags) {
  // Unset optionals are left out, not written as null.
  EXPECT_EQ(VeskJSON::encoder().encode(TunnelSettings::secureDefault), R"({"leak_protection":true,"lan_bypass":false})");
  const TunnelSettings full(30, 1420, false, true, "9.9.9.9");
  const std::string text = VeskJSON::encoder().encode(full);
  EXPECT_EQ(text,
            R"({"custom_keepalive_seconds":30,"custom_mtu":1420,"leak_protection":false,"lan_bypass":true,)"
            R"("custom_dns_ipv4":"9.9.9.9"})");
  EXPECT_EQ(read(text), full);
}

}  // namespace
}  // namespace vesk
