#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VeskKit/account/calls/UpdateSettingsRequest.hpp"
#include "VeskKit/account/calls/VoucherRedeemRequest.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"

namespace vesk {
namespace {

TEST(AccountCallBodies, ASettingsChangeWritesOnlyTheSwitchesItSetsAndNeverNull) {
  const struct {
    UpdateSettingsRequest request;
    const char* written;
  } cases[] = {
      {{std::nullopt, std::nullopt}, "{}"},
      {{false, std::nullopt}, R"({"dns_ad_block_enabled":false})"},
      {{std::nullopt, true}, R"({"marketing_notifications":true})"},
      {{true, false}, R"({"dns_ad_block_enabled":true,"marketing_notifications":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(VeskJSON::encoder().encode(c.request), c.written);
}

TEST(AccountCallBodies, AVoucherCodeIsWrittenAsTypedAndACodeThatIsNotUTF8IsRefused) {
  EXPECT_EQ(VeskJSON::encoder().encode(VoucherRedeemRequest{" ab-C "}), R"({"code":" ab-C "})");
  EXPECT_EQ(VeskJSON::encoder().encode(VoucherRedeemRequest{""}), R"({"code":""})");
  EXPECT_THROW((void)VeskJSON::encoder().encode(VoucherRedeemRequest{"ab\xff"}), platform::json::EncodingError);
}

}  // namespace
}  // namespace vesk
