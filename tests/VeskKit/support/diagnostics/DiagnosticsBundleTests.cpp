#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/support/diagnostics/DiagnosticsBundle.hpp"

namespace vesk {
namespace {

const std::string header =
    "Vesk diagnostics \xE2\x80\x94 generated on this device. Nothing is sent unless you choose to share this text.";
const std::string footer =
    "Never included in this export: browsing traffic, DNS query contents, destination IPs or hostnames, Wi-Fi "
    "network name, the configured custom DNS address, encryption keys, account email, server names or addresses.";

DiagnosticsBundleInput input() {
  DiagnosticsBundleInput in;
  in.appVersionName = "2.1.0";
  in.appBuildNumber = "418";
  in.osVersion = "14.4";
  in.deviceModel = "MacBookAir10,1";
  in.networkType = "Wi-Fi";
  in.vpnState = "connected";
  in.dnsMode = "adblock";
  in.ipv6LeakProtection = false;
  in.lanBypass = true;
  in.locale = "de_DE";
  in.theme = "dark";
  return in;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (const char c : text) {
    if (c == '\n') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

TEST(DiagnosticsBundleTests, RendersTheWholeExportByteForByte) {
  EXPECT_EQ(DiagnosticsBundle::render(input()), header +
                                                    "\n\n"
                                                    "App version: 2.1.0 (418)\n"
                                                    "iOS: 14.4\n"
                                                    "Device: MacBookAir10,1\n"
                                                    "Locale: de_DE\n"
                                                    "Theme: dark\n"
                                                    "Network type: Wi-Fi\n"
                                                    "VPN state: connected\n"
                                                    "DNS mode: adblock\n"
                                                    "Block IPv6 leaks: Off\n"
                                                    "Local network access: On\n"
                                                    "\n" +
                                                    footer);
}

TEST(DiagnosticsBundleTests, TheLastErrorLineStandsOnlyWhenPresentEvenIfEmpty) {
  const std::vector<std::string> without = lines(DiagnosticsBundle::render(input()));
  ASSERT_EQ(without.size(), 14u);
  EXPECT_EQ(without[0], header);
  EXPECT_EQ(without[1], "");
  EXPECT_EQ(without[2], "App version: 2.1.0 (418)");
  EXPECT_EQ(without[8], "VPN state: connected");
  EXPECT_EQ(without[9], "DNS mode: adblock");
  EXPECT_EQ(without[12], "");
  EXPECT_EQ(without[13], footer);
  EXPECT_EQ(DiagnosticsBundle::fields(input()).size(), 10u);

  DiagnosticsBundleInput empty = input();
  empty.lastErrorLabel = "";
  const std::vector<std::string> with = lines(DiagnosticsBundle::render(empty));
  ASSERT_EQ(with.size(), 15u);
  EXPECT_EQ(with[9], "Last connection error: ");
  EXPECT_EQ(with[10], "DNS mode: adblock");
  EXPECT_EQ(DiagnosticsBundle::fields(empty).size(), 11u);

  DiagnosticsBundleInput named = input();
  named.lastErrorLabel = "tun_failed";
  EXPECT_EQ(lines(DiagnosticsBundle::render(named))[9], "Last connection error: tun_failed");
}

TEST(DiagnosticsBundleTests, FieldsComeInDisplayOrderWithOnAndOff) {
  DiagnosticsBundleInput in = input();
  in.ipv6LeakProtection = true;
  in.lanBypass = false;
  in.appVersionName = "";
  in.appBuildNumber = "";
  in.lastErrorLabel = "generic";
  EXPECT_EQ(DiagnosticsBundle::fields(in), (std::vector<DiagnosticsField>{
                                               {"App version", " ()"},
                                               {"iOS", "14.4"},
                                               {"Device", "MacBookAir10,1"},
                                               {"Locale", "de_DE"},
                                               {"Theme", "dark"},
                                               {"Network type", "Wi-Fi"},
                                               {"VPN state", "connected"},
                                               {"Last connection error", "generic"},
                                               {"DNS mode", "adblock"},
                                               {"Block IPv6 leaks", "On"},
                                               {"Local network access", "Off"},
                                           }));
  EXPECT_EQ(DiagnosticsBundle::fields(in)[0].id(), "App version");
}

TEST(DiagnosticsBundleTests, ValuesAreKeptExactlyAsGiven) {
  DiagnosticsBundleInput in = input();
  in.deviceModel = "Mac\r\nmini ";
  in.vpnState = "  up\n";
  const std::string text = DiagnosticsBundle::render(in);
  EXPECT_NE(text.find("Device: Mac\r\nmini \n"), std::string::npos);
  EXPECT_NE(text.find("VPN state:   up\n\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), text.rfind('\r'));
  EXPECT_EQ(text.back(), '.');
  EXPECT_TRUE(text.ends_with("server names or addresses."));
}

TEST(DiagnosticsBundleTests, InputsCompareMemberByMemberWithTextsAsUnicodeText) {
  DiagnosticsBundleInput a = input();
  DiagnosticsBundleInput b = input();
  a.theme = "caf\xC3\xA9";
  b.theme = "cafe\xCC\x81";
  EXPECT_EQ(a, b);
  b.lastErrorLabel = "";
  EXPECT_NE(a, b);
  a.lastErrorLabel = "";
  EXPECT_EQ(a, b);
  a.lanBypass = false;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vesk
