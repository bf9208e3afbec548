#include "VeskKit/foundations/VeskAccent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

namespace json = platform::json;

TEST(VeskAccent, CasesAndWordsInDeclarationOrder) {
  const std::vector<std::pair<VeskAccent, std::string_view>> expected = {
      {VeskAccent::blue, "blue"},   {VeskAccent::indigo, "indigo"}, {VeskAccent::teal, "teal"},
      {VeskAccent::green, "green"}, {VeskAccent::amber, "amber"},   {VeskAccent::pink, "pink"}};
  ASSERT_EQ(allVeskAccents.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(allVeskAccents[i], expected[i].first) << i;
    EXPECT_EQ(rawValue(expected[i].first), expected[i].second);
    EXPECT_EQ(veskAccentFromRawValue(expected[i].second), expected[i].first);
  }
}

TEST(VeskAccent, RawValueConstructorIsExactAndNeverFallsBack) {
  for (const std::string_view word : {"Pink", "PINK", " pink", "pink ", "", "violet", "system"}) {
    EXPECT_EQ(veskAccentFromRawValue(word), std::nullopt) << word;
  }
}

TEST(VeskAccent, DecodesWordsLenientlyToBlue) {
  const std::vector<std::pair<std::string, VeskAccent>> cases = {
      {R"("pink")", VeskAccent::pink},   {R"("amber")", VeskAccent::amber}, {R"("Pink")", VeskAccent::blue},
      {R"("")", VeskAccent::blue},       {R"("violet")", VeskAccent::blue}, {R"("indigo ")", VeskAccent::blue},
  };
  for (const auto& [text, accent] : cases) {
    EXPECT_EQ(json::decode<VeskAccent>(text), accent) << text;
  }
}

TEST(VeskAccent, ValueThatIsNotAStringIsADecodingError) {
  const std::vector<std::pair<std::string, json::DecodingErrorKind>> cases = {
      {"3", json::DecodingErrorKind::typeMismatch},
      {"true", json::DecodingErrorKind::typeMismatch},
      {R"(["pink"])", json::DecodingErrorKind::typeMismatch},
      {"null", json::DecodingErrorKind::valueNotFound},
  };
  for (const auto& [text, kind] : cases) {
    try {
      json::decode<VeskAccent>(text);
      ADD_FAILURE() << "decoded " << text;
    } catch (const json::DecodingError& e) {
      EXPECT_EQ(e.kind(), kind) << text;
    }
  }
}

TEST(VeskAccent, EncodesAsItsWordAndReadsBack) {
  EXPECT_EQ(json::encode(VeskAccent::amber), R"("amber")");
  for (const VeskAccent accent : allVeskAccents) {
    EXPECT_EQ(json::decode<VeskAccent>(json::encode(accent)), accent) << rawValue(accent);
  }
}

}  // namespace
}  // namespace vesk
