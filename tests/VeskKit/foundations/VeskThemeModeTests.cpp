/*
 * Checks how VeskThemeMode is read from JSON: strings decode, with unknown or differently cased
 * words becoming system, while other JSON values throw a DecodingError of a definite kind.
 */
#include "VeskKit/foundations/VeskThemeMode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

namespace json = platform::json;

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
  // null has a kind of its own, valueNotFound, apart from values of the wrong type.
  const std::vector<std::pair<std::string, json::DecodingErrorKind>> cases = {
      {"1", json::DecodingErrorKind::typeMismatch},
      {"false", json::DecodingErrorKind::typeMismatch},
      {R"({"theme":"dark"})", json::DecodingErrorKind::typeMismatch},
      {"null", json::DecodingErrorKind::valueNotFound},
  };
  for (const auto& [text, kind] : cases) {
    try {
      json::decode<VeskThemeMode>(text);
      // Reached only when decode did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "decoded " << text;
    } catch (const json::DecodingError& e) {
      EXPECT_EQ(e.kind(), kind) << text;
    }
  }
}

}  // namespace
}  // namespace vesk
