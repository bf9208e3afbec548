#include <gtest/gtest.h>

#include "VeskKit/tunnel_config/plan/AWGRange.hpp"
#include "VeskKit/tunnel_config/wire/AWGParams.hpp"

namespace vesk {
namespace {

// In range, with four distinct headers.
AWGParams validAWG() {
  return AWGParams(4, 40, 70, 15, 20, 1001, 1002, 1003, 1004);
}

struct AWGCase {
  const char* name;
  AWGParams params;
  std::optional<AWGValidationError> expected;
};

AWGParams with(void (*edit)(AWGParams&)) {
  AWGParams p = validAWG();
  edit(p);
  return p;
}

TEST(AWGParamsValidationTests, FirstFailingParameterInOrder) {
  const AWGCase cases[] = {
      {"valid", validAWG(), std::nullopt},
      {"jc 0", with([](AWGParams& p) { p.jc = 0; }), AWGValidationError("Jc", "below min")},
      {"jc 1", with([](AWGParams& p) { p.jc = 1; }), std::nullopt},
      {"jc 128", with([](AWGParams& p) { p.jc = 128; }), std::nullopt},
      {"jc 129", with([](AWGParams& p) { p.jc = 129; }), AWGValidationError("Jc", "above max")},
      {"jmin -1", with([](AWGParams& p) { p.jmin = -1; }), AWGValidationError("Jmin", "below min")},
      {"jmin 1281", with([](AWGParams& p) { p.jmin = 1281; p.jmax = 1280; }), AWGValidationError("Jmin", "above max")},
      {"jmax -1", with([](AWGParams& p) { p.jmin = 0; p.jmax = -1; }), AWGValidationError("Jmax", "below min")},
      {"jmax 1281", with([](AWGParams& p) { p.jmax = 1281; }), AWGValidationError("Jmax", "above max")},
      {"jmin 0 jmax 1280", with([](AWGParams& p) { p.jmin = 0; p.jmax = 1280; }), std::nullopt},
      {"jmax below jmin", with([](AWGParams& p) { p.jmin = 100; p.jmax = 50; }),
       AWGValidationError("Jmax", "less than Jmin")},
      {"jmax equal to jmin", with([](AWGParams& p) { p.jmin = 64; p.jmax = 64; }), std::nullopt},
      {"s1 -1", with([](AWGParams& p) { p.s1 = -1; }), AWGValidationError("S1", "below min")},
      {"s1 151", with([](AWGParams& p) { p.s1 = 151; }), AWGValidationError("S1", "above max")},
      {"s2 -1", with([](AWGParams& p) { p.s2 = -1; }), AWGValidationError("S2", "below min")},
      {"s2 151", with([](AWGParams& p) { p.s2 = 151; }), AWGValidationError("S2", "above max")},
      {"s1 s2 0 and 150", with([](AWGParams& p) { p.s1 = 0; p.s2 = 150; }), std::nullopt},
      {"jc before s2", with([](AWGParams& p) { p.jc = 0; p.s2 = 999; }), AWGValidationError("Jc", "below min")},
      {"s2 before headers", with([](AWGParams& p) { p.s2 = 999; p.h1 = 0; }), AWGValidationError("S2", "above max")},
      {"h1 0", with([](AWGParams& p) { p.h1 = 0; }), AWGValidationError("H1", "below min")},
      {"h4 2147483648", with([](AWGParams& p) { p.h4 = 2147483648; }), AWGValidationError("H4", "above max")},
      {"h3 2147483647", with([](AWGParams& p) { p.h3 = 2147483647; }), std::nullopt},
      {"h2 below while h1 = h3", with([](AWGParams& p) { p.h2 = 0; p.h3 = p.h1; }),
       AWGValidationError("H2", "below min")},
      {"h4 above while h1 = h2", with([](AWGParams& p) { p.h2 = p.h1; p.h4 = INT64_MAX; }),
       AWGValidationError("H4", "above max")},
      {"h1 = h2", with([](AWGParams& p) { p.h2 = p.h1; }), AWGValidationError("H2", "duplicates H1")},
      {"h1 = h3", with([](AWGParams& p) { p.h3 = p.h1; }), AWGValidationError("H3", "duplicates H1")},
      {"h1 = h4", with([](AWGParams& p) { p.h4 = p.h1; }), AWGValidationError("H4", "duplicates H1")},
      {"h2 = h3", with([](AWGParams& p) { p.h3 = p.h2; }), AWGValidationError("H3", "duplicates H2")},
      {"h2 = h4", with([](AWGParams& p) { p.h4 = p.h2; }), AWGValidationError("H4", "duplicates H2")},
      {"h3 = h4", with([](AWGParams& p) { p.h4 = p.h3; }), AWGValidationError("H4", "duplicates H3")},
      {"all four equal", with([](AWGParams& p) { p.h2 = p.h3 = p.h4 = p.h1; }),
       AWGValidationError("H2", "duplicates H1")},
      {"h1 = h4 comes before h2 = h3", with([](AWGParams& p) { p.h3 = p.h2; p.h4 = p.h1; }),
       AWGValidationError("H4", "duplicates H1")},
      {"every bound at once", AWGParams(AWGRange::jcMax, AWGRange::jminMax, AWGRange::jmaxMax, AWGRange::s1Max,
                                        AWGRange::s2Max, AWGRange::hMin, AWGRange::hMax, 2, 3),
       std::nullopt},
  };
  for (const AWGCase& c : cases) {
    EXPECT_EQ(c.params.validate(), c.expected) << c.name;
  }
}

TEST(AWGParamsValidationTests, DescriptionNamesFieldAndReasonOnly) {
  AWGParams p = validAWG();
  p.jc = 0;
  const std::optional<AWGValidationError> error = p.validate();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), "awgparams: Jc below min");
  EXPECT_EQ(AWGValidationError("H3", "duplicates H1").description(), "awgparams: H3 duplicates H1");
}

}  // namespace
}  // namespace vesk
