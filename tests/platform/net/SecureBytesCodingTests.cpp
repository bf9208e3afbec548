#include "platform/net/SecureBytesCoding.hpp"

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

TEST(SecureBytesCodingTests, WritesAndReadsStandardPaddedBase64) {
  const SecureBytes bytes(Bytes{0xfb, 0xff, 0x01, 0x02});
  EXPECT_EQ(json::encode(bytes), R"("+\/8BAg==")");
  EXPECT_TRUE(json::decode<SecureBytes>(R"("+/8BAg==")") == bytes);
  EXPECT_TRUE(json::decode<SecureBytes>(R"("")").empty());
}

TEST(SecureBytesCodingTests, RefusesAnythingButTheCanonicalTextWithoutRepeatingIt) {
  for (const char* text : {"+/8BAg", "-_8BAg==", "+/8B Ag==", "+/8BAg=\\n=", "+/8BAh==", "+/8BAg==="}) {
    const std::string document = std::string("\"") + text + "\"";
    try {
      json::decode<SecureBytes>(document);
      ADD_FAILURE() << "read: " << text;
    } catch (const json::DecodingError& e) {
      EXPECT_EQ(e.kind(), json::DecodingErrorKind::dataCorrupted) << text;
      EXPECT_STREQ(e.what(), "Encountered Data is not valid Base64.");
    }
  }
  EXPECT_THROW(json::decode<SecureBytes>("[1,2]"), json::DecodingError);
  EXPECT_THROW(json::decode<SecureBytes>("null"), json::DecodingError);
}

}  // namespace
}  // namespace vesk::platform
