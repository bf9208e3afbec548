#include "VeskKit/control_plane/devices/CrossDeviceQR.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

const std::string tv = "https://" + std::string(CrossDeviceQR::tvHost);

TEST(CrossDeviceQRTests, AnInvitationLinkIsTheVeskInviteHostWithANonEmptyToken) {
  const struct {
    std::string text;
    bool invite;
  } cases[] = {
      {"vesk://invite?t=abc", true},
      {"VESK://INVITE?t=abc", true},
      {"Vesk://Invite/any/path?x=1&t=abc#frag", true},
      {"vesk://user:pw@invite:99?t=abc", true},
      // An empty "t" is skipped and the search goes on.
      {"vesk://invite?t=&t=abc", true},
      {"vesk://invite?t&t=abc", true},
      {"vesk://invite?t=", false},
      {"vesk://invite?t", false},
      {"vesk://invite?T=abc", false},
      {"vesk://invite?token=abc", false},
      {"vesk://invite", false},
      {"vesk://approve?t=abc", false},
      {"vesk:invite?t=abc", false},
      {"vesks://invite?t=abc", false},
      {"https://invite?t=abc", false},
      {"invite?t=abc", false},
      {" vesk://invite?t=abc", false},
      {"vesk://invite?t=abc\n", false},
      {"", false},
      {"not a link", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossDeviceQR::isInvite(c.text), c.invite) << c.text;
}

TEST(CrossDeviceQRTests, AnApprovalLinkGivesItsCodeUnchanged) {
  const struct {
    std::string text;
    std::optional<std::string> code;
  } cases[] = {
      {"vesk://approve?code=PAIR-1234", "PAIR-1234"},
      // No case change and no alphabet check on this link.
      {"vesk://approve?code=abc-e1y0", "abc-e1y0"},
      {"vesk://approve/any/path?other=1&code=xyz", "xyz"},
      {"vesk://user@approve:8/?code=xyz", "xyz"},
      {"vesk://approve?code=a%20b%2Dc", "a b-c"},
      {"vesk://approve?code=" + std::string(32, 'x'), std::string(32, 'x')},
      {"vesk://approve?code=" + std::string(33, 'x'), std::nullopt},
      // Characters, not bytes: 32 two-byte letters pass.
      {"vesk://approve?code=" + [] {
         std::string s;
         for (int i = 0; i < 32; ++i) s += "%C3%A9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 32; ++i) s += "\xc3\xa9";
         return s;
       }()},
      {"vesk://approve?code=", std::nullopt},
      {"vesk://approve?code", std::nullopt},
      {"vesk://approve", std::nullopt},
      {"vesk://approve?Code=xyz", std::nullopt},
      // The first "code" decides, even when a later one is good.
      {"vesk://approve?code=&code=xyz", std::nullopt},
      {"vesk://approve?code=abc&code=xyz", "abc"},
      // Scheme and host compare exactly here.
      {"VESK://approve?code=xyz", std::nullopt},
      {"vesk://APPROVE?code=xyz", std::nullopt},
      {"vesk://invite?code=xyz", std::nullopt},
      {"vesk:approve?code=xyz", std::nullopt},
      {"?code=xyz", std::nullopt},
      {"vesk://approve?code=%FF", std::nullopt},
      {" vesk://approve?code=xyz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossDeviceQR::approveCode(c.text), c.code) << c.text;
}

TEST(CrossDeviceQRTests, ATelevisionLinkGivesTheUserCodeInItsDisplayForm) {
  const struct {
    std::string text;
    std::optional<std::string> code;
  } cases[] = {
      {tv + "/tv?code=BCDF-GHJK", "BCDF-GHJK"},
      {tv + "/tv?code=BCDFGHJK", "BCDF-GHJK"},
      {tv + "/tv?code=bcdf-ghjk", "BCDF-GHJK"},
      {tv + "/tv?code=bcdf%20ghjk", "BCDF-GHJK"},
      {tv + "/tv?code=%20b-c-d-f%09ghjk%0A", "BCDF-GHJK"},
      // A no-break space is whitespace too.
      {tv + "/tv?code=bcdf%C2%A0ghjk", "BCDF-GHJK"},
      {tv + "/tv?x=1&code=zxwv-tsrq&y=2", "ZXWV-TSRQ"},
      // Letters outside the alphabet: vowels, digits, Y.
      {tv + "/tv?code=BCDF-GHJA", std::nullopt},
      {tv + "/tv?code=BCDF-GHJ1", std::nullopt},
      {tv + "/tv?code=BCDF-GHJY", std::nullopt},
      {tv + "/tv?code=BCDF-GHJ", std::nullopt},
      {tv + "/tv?code=BCDF-GHJKL", std::nullopt},
      {tv + "/tv?code=BCDF_GHJK", std::nullopt},
      {tv + "/tv?code=", std::nullopt},
      {tv + "/tv?code=&code=BCDFGHJK", std::nullopt},
      {tv + "/tv", std::nullopt},
      // Only exactly this page on exactly this host.
      {tv + ":443/tv?code=BCDFGHJK", std::nullopt},
      {"https://user@" + std::string(CrossDeviceQR::tvHost) + "/tv?code=BCDFGHJK", std::nullopt},
      {"https://:pw@" + std::string(CrossDeviceQR::tvHost) + "/tv?code=BCDFGHJK", std::nullopt},
      {tv + "/tv/?code=BCDFGHJK", std::nullopt},
      {tv + "/TV?code=BCDFGHJK", std::nullopt},
      {tv + "/x/tv?code=BCDFGHJK", std::nullopt},
      {tv + "?code=BCDFGHJK", std::nullopt},
      {"http://" + std::string(CrossDeviceQR::tvHost) + "/tv?code=BCDFGHJK", std::nullopt},
      {"HTTPS://" + std::string(CrossDeviceQR::tvHost) + "/tv?code=BCDFGHJK", std::nullopt},
      {"https://other.example/tv?code=BCDFGHJK", std::nullopt},
      {"https://VESK.EXAMPLE/tv?code=BCDFGHJK", std::nullopt},
      {"https://" + std::string(CrossDeviceQR::tvHost) + ".evil.example/tv?code=BCDFGHJK", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CrossDeviceQR::approveCode(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace vesk
