#include "VeskKit/foundations/VeskThemeMode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

namespace json = platform::json;

TEST(VeskThemeMode, CasesAndWordsInDeclarationOrder) {
  const std::vector<std::pair<VeskThemeMode, std::string_view>> expected = {
      {VeskThemeMode::system, "system"},
      {VeskThemeMode::light, "light"},
      {VeskThemeMode::dark, "dark"},
      {VeskThemeMode::midnight, "midnight"},
      {VeskThemeMode::sand, "sand"}};
  ASSERT_EQ(allVeskThemeModes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(allVeskThemeModes[i], expected[i].first) << i;
    EXPECT_EQ(rawValue(expected[i].first), expected[i].second);
    EXPECT_EQ(veskThemeModeFromRawValue(expected[i].second), expected[i].first);
  }
}

TEST(VeskThemeMode, RawValueConstructorIsExactAndNeverFallsBack) {
  for (const std::string_view word : {"Dark", "SAND", " dark", "", "auto", "blue"}) {
    EXPECT_EQ(veskThemeModeFromRawValue(word), std::nullopt) << word;
  }
}

TEST(VeskThemeMode, DecodesWordsLenientlyToSystem) {
  const std::vector<std::pair<std::string, VeskThemeMode>> cases = {
      {R"("midnight")", VeskThemeMode::midnight}, {R"("sand")", VeskThemeMode::sand},
      {R"("Dark")", VeskThemeMode::system},       {R"("")", VeskThemeMode::system},
      {R"("sepia")", VeskThemeMode::system},
  };
  for (const auto& [text, theme] : cases) {
    EXPECT_EQ(json::decode<VeskThemeMode>(text), theme) << text;
  }
}

TEST(VeskThemeMode, ValueThatIsNotAStringIsADecodingError) {
  const std::vector<std::pair<std::string, json::DecodingErrorKind>> cases = {
      {"1", json::DecodingErrorKind::typeMismatch},
      {"false", json::DecodingErrorKind::typeMismatch},
      {R"({"theme":"dark"})", json::DecodingErrorKind::typeMismatch},
      {"null", json::DecodingErrorKind::valueNotFound},
  };
  for (const auto& [text, kind] : cases) {
    try {
      json::decode<VeskThemeMode>(text);
      ADD_FAILURE() << "decoded " << text;
    } catch (const json::DecodingError& e) {
      EXPECT_EQ(e.kind(), kind) << text;
    }
  }
}

TEST(VeskThemeMode, EncodesAsItsWordAndReadsBack) {
  EXPECT_EQ(json::encode(VeskThemeMode::midnight), R"("midnight")");
  for (const VeskThemeMode theme : allVeskThemeModes) {
    EXPECT_EQ(json::decode<VeskThemeMode>(json::encode(theme)), theme) << rawValue(theme);
  }
}

}  // namespace
}  // namespace vesk
