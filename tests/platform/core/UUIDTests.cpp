#include "platform/core/UUID.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

TEST(UUIDTests, ReadsTheStandardFormInEitherCase) {
  const auto upper = UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const auto lower = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  const auto mixed = UUID::parse("e621E1F8-c36C-495a-93Fc-0C247a3E6e5F");
  ASSERT_TRUE(upper && lower && mixed);
  EXPECT_EQ(*upper, *lower);
  EXPECT_EQ(*upper, *mixed);
  EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(upper->bytes()[0], 0xE6);
  EXPECT_EQ(upper->bytes()[15], 0x5F);
  EXPECT_EQ(UUID::parse("00000000-0000-0000-0000-000000000000")->uuidString(), "00000000-0000-0000-0000-000000000000");
  EXPECT_NE(*UUID::parse("00000000-0000-0000-0000-000000000001"), *UUID::parse("10000000-0000-0000-0000-000000000000"));
}

TEST(UUIDTests, RefusesEveryOtherText) {
  for (const std::string& text : std::vector<std::string>{
           "",
           "E621E1F8C36C495A93FC0C247A3E6E5F",
           "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
           "urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
           " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
           "E621E1F8-C36C-495A-93FC0-C247A3E6E5F",
           "E621E1F8+C36C-495A-93FC-0C247A3E6E5F",
           "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5\xEF\xBC\xA6",
           "-621E1F8-C36C-495A-93FC-0C247A3E6E5F",
           "E621E1F8-C36C-495A-93FC-0C247A3E6E-F",
           std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5\0", 36),
       }) {
    EXPECT_FALSE(UUID::parse(text)) << text;
  }
}

}  // namespace
}  // namespace vesk::platform
