/*
 * Checks how JSON becomes an accent: the strings tried here all decode, with blue for those that
 * match no accent word exactly, while a value that is no string throws a DecodingError of a given
 * kind.
 */
#include "VeskKit/foundations/VeskAccent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

namespace json = platform::json;

TEST(VeskAccent, DecodesWordsLenientlyToBlue) {
  // Matching is exact: "Pink" differs by a capital and "indigo " by a trailing blank, and both
  // give blue instead of throwing.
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
      // Reached when decode() returned; without it a value decoded by mistake would pass.
      ADD_FAILURE() << "decoded " << text;
    } catch (const json::DecodingError& e) {
      EXPECT_EQ(e.kind(), kind) << text;
    }
  }
}

}  // namespace
}  // namespace vesk
