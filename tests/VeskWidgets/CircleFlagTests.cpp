#include "VeskWidgets/CircleFlag.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace vesk {

// Readable failures: `asset("flag_de")`, `code("AUTO")`, `empty`.
void PrintTo(const CircleFlag::Resolution& r, std::ostream* os) {
  switch (r.kind()) {
    case CircleFlag::Resolution::Kind::asset: *os << "asset(\"" << r.text() << "\")"; break;
    case CircleFlag::Resolution::Kind::code: *os << "code(\"" << r.text() << "\")"; break;
    case CircleFlag::Resolution::Kind::empty: *os << "empty"; break;
  }
}

namespace {

using Resolution = CircleFlag::Resolution;

TEST(CircleFlagResolve, NormalisesThenLooksUpExactly) {
  struct Case {
    std::string code;
    Resolution expected;
  };
  const Case cases[] = {
      {" de\n", Resolution::asset("flag_de")},
      {"gb-sct", Resolution::asset("flag_gb_sct")},
      {"Gb-Sct", Resolution::asset("flag_gb_sct")},
      // Only case and the ends change: "_" is no "-", inner blanks stay.
      {"gb_sct", Resolution::code("GB_SCT")},
      {"d e", Resolution::code("D E")},
      {"de-", Resolution::code("DE-")},
      // The word "auto" is the bolt only in the view, never in the table.
      {"auto", Resolution::code("AUTO")},
      {"Auto", Resolution::code("AUTO")},
      {" auto ", Resolution::code("AUTO")},
      {"", Resolution::empty()},
      {"   ", Resolution::empty()},
      {"\t\r\n ", Resolution::empty()},
      // No-break space, line separator and next line are white space too.
      {"\u00A0fr\u2028", Resolution::asset("flag_fr")},
      {"\u0085" "\u00A0", Resolution::empty()},
      {"zz", Resolution::code("ZZ")},
      {"qq ", Resolution::code("QQ")},
      // Group, organisation and sub-region codes are ordinary entries.
      {"eu", Resolution::asset("flag_eu")},
      {"UN", Resolution::asset("flag_un")},
      {"xx", Resolution::asset("flag_xx")},
      {"es-ct", Resolution::asset("flag_es_ct")},
      {"sh-ta", Resolution::asset("flag_sh_ta")},
      {"asean", Resolution::asset("flag_asean")},
      {"Cefta", Resolution::asset("flag_cefta")},
      // Full upper-casing may lengthen the text; it is still only a code.
      {"stra\u00DFe", Resolution::code("STRASSE")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CircleFlag::resolve(c.code), c.expected) << "code \"" << c.code << "\"";
  }
}

TEST(CircleFlagResolve, UpperCasingIgnoresTheProcessLocale) {
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Turkish rules would make the dotted capital I of "li" and "io".
  const auto li = CircleFlag::resolve("li");
  const auto io = CircleFlag::resolve("io");
  icu::Locale::setDefault(saved, status);
  EXPECT_EQ(li, Resolution::asset("flag_li"));
  EXPECT_EQ(io, Resolution::asset("flag_io"));
}

TEST(CircleFlagTable, HoldsTheStoredCodesInOrder) {
  const std::string expected =
      "AD AE AF AG AI AL AM AO AQ AR ARAB AS ASEAN AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR "
      "BS BT BV BW BY BZ CA CC CD CEFTA CF CG CH CI CK CL CM CN CO CP CR CU CV CW CX CY CZ DE DG DJ DK DM DO DZ "
      "EAC EC EE EG EH ER ES-CT ES-GA ES-PV ES ET EU FI FJ FK FM FO FR GA GB-ENG GB-NIR GB-SCT GB-WLS GB GD GE "
      "GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU IC ID IE IL IM IN IO IQ IR IS IT JE JM JO "
      "JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO "
      "MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PC PE PF PG PH PK PL PM PN PR "
      "PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH-AC SH-HL SH-TA SH SI SJ SK SL SM SN SO SR SS ST SV SX "
      "SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM UN US UY UZ VA VC VE VG VI VN VU WF WS XK "
      "XX YE YT ZA ZM ZW";
  std::ostringstream stored;
  for (const auto& flag : CircleFlag::flags()) {
    stored << (stored.tellp() > 0 ? " " : "") << flag.code;
  }
  EXPECT_EQ(stored.str(), expected);
  EXPECT_EQ(CircleFlag::flags().size(), 271u);
  EXPECT_EQ(CircleFlag::assetNames().size(), 271u) << "a code is listed twice";
}

TEST(CircleFlagTable, AssetNameIsFlagAndTheLowerCaseCodeWithUnderscores) {
  std::set<std::string> assets;
  for (const auto& flag : CircleFlag::flags()) {
    std::string rule = "flag_";
    for (const char c : flag.code) {
      rule += c == '-' ? '_' : static_cast<char>(c - 'A' + 'a');
    }
    EXPECT_EQ(flag.assetName, rule);
    const auto found = CircleFlag::assetNames().find(std::string(flag.code));
    ASSERT_NE(found, CircleFlag::assetNames().end()) << flag.code;
    EXPECT_EQ(found->second, flag.assetName);
    EXPECT_TRUE(assets.insert(found->second).second) << "two codes share " << found->second;
  }
}

}  // namespace
}  // namespace vesk
