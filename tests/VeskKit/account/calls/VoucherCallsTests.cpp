#include "VeskKit/account/calls/VoucherCalls.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/VeskKit/account/calls/AccountCallsFixture.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;

constexpr const char* redeemPath = "/v1/me/vouchers/redeem";

class VoucherCallsTests : public testing::AccountCallsFixture {
 protected:
  Expected<VoucherRedeemResponse, VoucherFailure> redeem(const std::string& code) {
    return redeemVoucher(client(), VoucherRedeemRequest{code}, bearer, key, nonce(), now());
  }
};

TEST_F(VoucherCallsTests, AKnownCodeRedeemsOnceAsTypedAndIsThenRefused) {
  account.addVoucher(" ab-C ", {{"period", "monthly"}, {"expires_at", "2027-02-01T00:00:00Z"}, {"banked_days", 4}});
  const auto redeemed = redeem(" ab-C ");
  ASSERT_TRUE(redeemed) << redeemed.error();
  EXPECT_EQ(*redeemed, (VoucherRedeemResponse{"monthly", Date::fromUnixSeconds(testing::rigServerUnix + 31 * 86400), 4}));
  const auto request = plane.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, redeemPath);
  EXPECT_EQ(request.body, R"({"code":" ab-C "})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer " + bearer);
  EXPECT_EQ(plane.outstandingNonces(), 0u);

  EXPECT_EQ(redeem(" ab-C ").error(), VoucherFailure::invalidCode) << "used";
  EXPECT_EQ(redeem("AB-C").error(), VoucherFailure::invalidCode) << "unknown";
}

TEST_F(VoucherCallsTests, TheAnswerIsReadStrictlyWithOptionalBankedDays) {
  const Date expiry = Date::fromUnixSeconds(testing::rigServerUnix);
  const struct {
    JSON body;
    std::optional<VoucherRedeemResponse> read;
  } cases[] = {
      {{{"period", "yearly"}, {"expires_at", "2027-01-01T00:00:00Z"}}, VoucherRedeemResponse{"yearly", expiry, {}}},
      {{{"period", "yearly"}, {"expires_at", "2027-01-01T00:00:00.250Z"}, {"banked_days", nullptr}},
       VoucherRedeemResponse{"yearly", expiry.addingTimeInterval(0.25), {}}},
      {{{"expires_at", "2027-01-01T00:00:00Z"}}, std::nullopt},
      {{{"period", "yearly"}}, std::nullopt},
      {{{"period", "yearly"}, {"expires_at", "01/01/2027"}}, std::nullopt},
      {{{"period", "yearly"}, {"expires_at", "2027-01-01T00:00:00Z"}, {"banked_days", "4"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    plane.script("POST", redeemPath, Answer::json(200, c.body));
    const auto result = redeem("CODE");
    if (c.read) {
      ASSERT_TRUE(result) << c.body.dump();
      EXPECT_EQ(*result, *c.read);
    } else {
      EXPECT_EQ(result.error(), VoucherFailure::invalidCode) << c.body.dump();
    }
  }
  plane.script("POST", redeemPath, Answer{204, "", {}, false});
  EXPECT_EQ(redeem("CODE").error(), VoucherFailure::invalidCode);
}

TEST_F(VoucherCallsTests, RefusalsAreSignedOutFor401AndInvalidCodeOtherwise) {
  for (const int status : {400, 401, 403, 404, 409, 410, 429, 500, 503}) {
    plane.script("POST", redeemPath, Answer::error(status, "some_word"));
    EXPECT_EQ(redeem("CODE").error(), status == 401 ? VoucherFailure::signedOut : VoucherFailure::invalidCode)
        << status;
  }
}

TEST_F(VoucherCallsTests, OfflineIsToldApartFromEveryOtherPipelineFailure) {
  const auto run = [this](const ControlPlaneClient& c) {
    return redeemVoucher(c, VoucherRedeemRequest{"CODE"}, bearer, key, nonce(), now()).error();
  };
  EXPECT_EQ(run(clientFailingWith(HTTPTransportError::Kind::offline, redeemPath)), VoucherFailure::offline);
  EXPECT_EQ(run(clientFailingWith(HTTPTransportError::Kind::timedOut, redeemPath)), VoucherFailure::unreachable);
  EXPECT_EQ(run(clientFailingWith(HTTPTransportError::Kind::unreachable, redeemPath)), VoucherFailure::unreachable);
  EXPECT_EQ(run(clientOfAClosedPort()), VoucherFailure::unreachable);
}

TEST_F(VoucherCallsTests, ACodeThatCannotBeWrittenIsNeverSent) {
  EXPECT_EQ(redeem("ab\xff").error(), VoucherFailure::unreachable);
  EXPECT_TRUE(plane.requests().empty());
}

}  // namespace
}  // namespace vesk
