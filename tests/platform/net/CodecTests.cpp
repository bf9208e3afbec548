#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SecureBytes.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk::platform {
namespace {

std::optional<std::string> decodedText(std::optional<Bytes> bytes) {
  if (!bytes) return std::nullopt;
  return string(*bytes);
}

// RFC 4648, section 10, in both alphabets.
TEST(Base64Tests, RFC4648VectorsRoundTrip) {
  const struct {
    const char* plain;
    const char* standard;
    const char* url;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64::encode(asBytes(c.plain)), c.standard);
    EXPECT_EQ(base64::encodeURLNoPad(asBytes(c.plain)), c.url);
    EXPECT_EQ(decodedText(base64::decode(c.standard)), c.plain) << c.standard;
    EXPECT_EQ(decodedText(base64::decodeURLNoPad(c.url)), c.plain) << c.url;
  }
}

TEST(Base64Tests, TheTwoAlphabetsDifferOnlyInTheirLastTwoDigits) {
  const Bytes all = {0xfb, 0xff, 0xbf, 0xfe};
  EXPECT_EQ(base64::encode(all), "+/+//g==");
  EXPECT_EQ(base64::encodeURLNoPad(all), "-_-__g");
  EXPECT_EQ(base64::decode("+/+//g=="), all);
  EXPECT_EQ(base64::decodeURLNoPad("-_-__g"), all);
}

TEST(Base64Tests, StandardDecoderRefusesAnythingButCanonicalPaddedText) {
  for (const char* text : {
           "Zg",          // pad missing
           "Zg=",         // pad short
           "Zg===",       // pad long
           "Z===",        // three pads
           "====",        // pads only
           "Zm9v\n",      // line break
           "Zm 9v",       // blank
           " Zm9v",       // leading blank
           "Zm=v",        // pad inside
           "Zg==Zg==",    // pad in the middle of the text
           "Zm9-",        // URL-safe digit
           "Zm9_",        // URL-safe digit
           "Zh==",        // leftover bits not zero
           "Zm9=",        // leftover bits not zero
           "Zm\xc3\xa9", // non-ASCII
       }) {
    EXPECT_EQ(base64::decode(text), std::nullopt) << text;
  }
  EXPECT_EQ(base64::decode(std::string("Zg=\0", 4)), std::nullopt);
}

TEST(Base64Tests, URLDecoderRefusesPaddingTheOtherAlphabetAndLengthOneModFour) {
  for (const char* text : {
           "Z",        // length 1 mod 4
           "Zm9vY",    // length 1 mod 4
           "Zg==",     // padded
           "Zg=",      // padded
           "+_8",      // standard digit
           "/_8",      // standard digit
           "Zm 9",     // blank
           "Zh",       // leftover bits not zero
       }) {
    EXPECT_EQ(base64::decodeURLNoPad(text), std::nullopt) << text;
  }
}

TEST(Base64Tests, EveryByteValueAndLengthRoundTrips) {
  Bytes data;
  for (int i = 0; i < 256; ++i) {
    data.push_back(static_cast<std::uint8_t>(255 - i));
    ASSERT_EQ(base64::decode(base64::encode(data)), data) << i;
    ASSERT_EQ(base64::decodeURLNoPad(base64::encodeURLNoPad(data)), data) << i;
  }
}

TEST(HexTests, EachByteGivesTwoLowerCaseDigits) {
  const Bytes data = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hexDigits(data), (std::vector<std::string>{"00", "0f", "a5", "ff"}));
  EXPECT_EQ(hexString(data), "000fa5ff");
  EXPECT_TRUE(hexDigits(Bytes{}).empty());
}

TEST(HexTests, TheStrictReadingTakesOnlyPairsOfTheAllowedDigits) {
  const struct {
    const char* text;
    std::optional<Bytes> either;
    std::optional<Bytes> lower;
  } cases[] = {
      {"", Bytes{}, Bytes{}},
      {"000fa5ff", Bytes{0x00, 0x0f, 0xa5, 0xff}, Bytes{0x00, 0x0f, 0xa5, 0xff}},
      {"A5fF", Bytes{0xa5, 0xff}, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"0x00", std::nullopt, std::nullopt},
      {" 0", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"g0", std::nullopt, std::nullopt},
      {"0\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesFromHex(c.text), c.either) << c.text;
    EXPECT_EQ(bytesFromHex(c.text, HexLetters::lowerCase), c.lower) << c.text;
  }
  for (int b = 0; b < 256; ++b) {
    const Bytes one{static_cast<std::uint8_t>(b)};
    EXPECT_EQ(bytesFromHex(hexString(one), HexLetters::lowerCase), one);
  }
  EXPECT_EQ(hexDigitValue('F'), 15);
  EXPECT_EQ(hexDigitValue('F', HexLetters::lowerCase), -1);
  EXPECT_EQ(hexDigitValue('/'), -1);
  EXPECT_EQ(hexDigitValue(':'), -1);
}

TEST(ConstantTimeTests, EqualOnlyForTheSameBytesOfTheSameLength) {
  EXPECT_TRUE(constantTimeEquals(std::string_view(""), std::string_view("")));
  EXPECT_TRUE(constantTimeEquals(std::string_view("state-1"), std::string_view("state-1")));
  EXPECT_FALSE(constantTimeEquals(std::string_view("state-1"), std::string_view("state-2")));
  EXPECT_FALSE(constantTimeEquals(std::string_view("state"), std::string_view("state-1")));
  EXPECT_FALSE(constantTimeEquals(std::string_view(""), std::string_view("a")));
  EXPECT_FALSE(constantTimeEquals(std::string_view("a\0", 2), std::string_view("a")));
}

TEST(SHA256Tests, KnownDigests) {
  EXPECT_EQ(hexString(SHA256::hash(ByteView{})),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hexString(SHA256::hash(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hexString(SHA256::hash(asBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hexDigits(SHA256::hash(ByteView{})).size(), 32u);
}

}  // namespace
}  // namespace vesk::platform
