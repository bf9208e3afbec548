/*
 * Checks base64url in both directions against fixed texts. Encoding must give the URL-safe digits
 * without padding; decoding accepts more than encoding writes, and gives nullopt for text it
 * refuses.
 */
#include "VeskKit/control_plane/pipeline/Base64URL.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using platform::Bytes;

// Worked case: 0xfb is 111110 11, so the first digit is 62, "-", and the rest padded to 110000 is
// 48, "w".
TEST(Base64URLTests, EncodesWithTheURLSafeAlphabetAndNoPadding) {
  const std::pair<Bytes, const char*> cases[] = {
      {{}, ""},
      {{0xfb}, "-w"},
      {{0xfb, 0xff}, "-_8"},
      {{0xfb, 0xff, 0xbf}, "-_-_"},
      {{0x66, 0x6f, 0x6f, 0x62}, "Zm9vYg"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64URL::encodeNoPad(bytes), text);
    EXPECT_EQ(Base64URL::decodeNoPad(text), bytes) << text;
  }
}

// One digit left over holds six bits, too few for a byte, so it is refused. "Zg=" has three
// characters and needs one more pad to become "Zg==".
TEST(Base64URLTests, DecodingByLengthModuloFourAndAlphabet) {
  const struct {
    const char* text;
    std::optional<Bytes> expected;
  } cases[] = {
      {"Zm9v", Bytes{0x66, 0x6f, 0x6f}},        // 0 mod 4
      {"Zm9vYg", Bytes{0x66, 0x6f, 0x6f, 0x62}},  // 2 mod 4
      {"Zm9vYmE", Bytes{0x66, 0x6f, 0x6f, 0x62, 0x61}},  // 3 mod 4
      {"Zm9vY", std::nullopt},                  // 1 mod 4
      {"Z", std::nullopt},
      {"Zm9v*", std::nullopt},
      {"Zm 9v", std::nullopt},
      {"Zm9v.", std::nullopt},
      {"Zm9v\n", std::nullopt},
      {"Z=g", std::nullopt},
      {"Zg==Zg", std::nullopt},
      // Read as standard base64 after the mapping: the standard digits and
      // an existing pad are taken as they are.
      {"-_8", Bytes{0xfb, 0xff}},
      {"+/8", Bytes{0xfb, 0xff}},
      {"Zg==", Bytes{0x66}},
      {"Zg=", Bytes{0x66}},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64URL::decodeNoPad(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vesk
