#include "VeskKit/account/calls/ReferralCalls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "tests/VeskKit/account/calls/AccountCallsFixture.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;

class ReferralCallsTests : public testing::AccountCallsFixture {
 protected:
  // Both calls, their outcome reduced to the failure or none.
  struct Call {
    const char* name;
    const char* method;
    const char* path;
    std::function<std::optional<ReferralFailure>(const ControlPlaneClient&)> run;
  };
  std::vector<Call> calls() {
    return {
        {"mint", "POST", "/v1/me/referrals",
         [this](const ControlPlaneClient& c) -> std::optional<ReferralFailure> {
           const auto result = mintReferral(c, bearer, key, nonce(), now());
           if (result) return std::nullopt;
           return result.error();
         }},
        {"summary", "GET", "/v1/me/referrals/summary",
         [this](const ControlPlaneClient& c) -> std::optional<ReferralFailure> {
           const auto result = referralSummary(c, bearer, key, nonce(), now());
           if (result) return std::nullopt;
           return result.error();
         }},
    };
  }
};

TEST_F(ReferralCallsTests, AMintedCodeAndTheSummaryDecode) {
  const auto minted = mintReferral(client(), bearer, key, nonce(), now());
  ASSERT_TRUE(minted) << minted.error();
  EXPECT_EQ(*minted, (ReferralMintResponse{"ref-1", "FRIEND1", Date::fromUnixSeconds(now() + 30 * 86400)}));
  auto request = plane.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.header("Content-Type"), std::nullopt);
  EXPECT_EQ(request.header("Authorization"), "Bearer " + bearer);

  account.setReferralSummary({{"code", "FRIEND1"},
                              {"invite_url", "not a url at all"},
                              {"friends_joined", 3},
                              {"days_earned", 21},
                              {"days_pending", 7},
                              {"extra", true}});
  const auto summary = referralSummary(client(), bearer, key, nonce(), now());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, (ReferralSummary{"FRIEND1", "not a url at all", 3, 21, 7}));
  EXPECT_EQ(plane.outstandingNonces(), 0u);
}

TEST_F(ReferralCallsTests, AnswersAreReadStrictlyAndAnUnreadableOneIsRefused) {
  const struct {
    Answer answer;
    std::optional<ReferralMintResponse> read;
  } mints[] = {
      {Answer::json(201, {{"id", "r"}, {"code", "C"}, {"expires_at", "2027-01-02T00:00:00.500Z"}}),
       ReferralMintResponse{"r", "C", Date::fromUnixSeconds(testing::rigServerUnix + 86400 + 0.5)}},
      {Answer::json(201, {{"id", "r"}, {"code", "C"}}), std::nullopt},
      {Answer::json(201, {{"id", "r"}, {"code", "C"}, {"expires_at", "tomorrow"}}), std::nullopt},
      {Answer::json(201, {{"id", 1}, {"code", "C"}, {"expires_at", "2027-01-02T00:00:00Z"}}), std::nullopt},
      {Answer{204, "", {}, false}, std::nullopt},
  };
  for (const auto& c : mints) {
    plane.script("POST", "/v1/me/referrals", c.answer);
    const auto result = mintReferral(client(), bearer, key, nonce(), now());
    if (c.read) {
      ASSERT_TRUE(result) << c.answer.body;
      EXPECT_EQ(*result, *c.read);
    } else {
      EXPECT_EQ(result.error(), ReferralFailure::refused) << c.answer.body;
    }
  }
  const struct {
    JSON body;
    std::optional<ReferralSummary> read;
  } summaries[] = {
      {{{"friends_joined", 0}, {"days_earned", 0}, {"days_pending", 0}}, ReferralSummary{}},
      {{{"code", nullptr}, {"invite_url", nullptr}, {"friends_joined", 1}, {"days_earned", 2}, {"days_pending", 3}},
       ReferralSummary{std::nullopt, std::nullopt, 1, 2, 3}},
      {{{"friends_joined", 1}, {"days_earned", 2}}, std::nullopt},
      {{{"friends_joined", 1}, {"days_earned", 2}, {"days_pending", nullptr}}, std::nullopt},
      {{{"friends_joined", "1"}, {"days_earned", 2}, {"days_pending", 3}}, std::nullopt},
      {{{"code", 5}, {"friends_joined", 1}, {"days_earned", 2}, {"days_pending", 3}}, std::nullopt},
  };
  for (const auto& c : summaries) {
    plane.script("GET", "/v1/me/referrals/summary", Answer::json(200, c.body));
    const auto result = referralSummary(client(), bearer, key, nonce(), now());
    if (c.read) {
      ASSERT_TRUE(result) << c.body.dump();
      EXPECT_EQ(*result, *c.read);
    } else {
      EXPECT_EQ(result.error(), ReferralFailure::refused) << c.body.dump();
    }
  }
}

TEST_F(ReferralCallsTests, RefusalsAreSignedOutFor401AndRefusedOtherwise) {
  for (const Call& call : calls()) {
    for (const int status : {400, 401, 403, 404, 409, 429, 500, 503}) {
      plane.script(call.method, call.path, Answer::error(status, "some_word"));
      EXPECT_EQ(call.run(client()), status == 401 ? ReferralFailure::signedOut : ReferralFailure::refused)
          << call.name << " " << status;
    }
  }
}

TEST_F(ReferralCallsTests, EveryPipelineFailureIsUnreachableOfflineIncluded) {
  for (const Call& call : calls()) {
    EXPECT_EQ(call.run(clientOfAClosedPort()), ReferralFailure::unreachable) << call.name;
    for (const auto kind : {HTTPTransportError::Kind::offline, HTTPTransportError::Kind::timedOut}) {
      EXPECT_EQ(call.run(clientFailingWith(kind, call.path)), ReferralFailure::unreachable) << call.name;
    }
  }
}

// A 401 is the call's own value: the wrapper sees a success and never
// refreshes.
TEST_F(ReferralCallsTests, ThroughTheWrapperA401IsSignedOutAfterOneSendWithoutARefresh) {
  rig.signInDevice("device-1");
  plane.script("GET", "/v1/me/referrals/summary", Answer::error(401, "invalid_token"));
  using Result = Expected<ReferralSummary, ReferralFailure>;
  const SignedInCall::Call<Result> call = [](const ControlPlaneClient& c, const ControlPlaneCredentials& credentials) {
    return referralSummary(c, *credentials.bearer, credentials.key, credentials.nonce, credentials.unixSeconds);
  };
  const auto outcome = rig.runner.run(SignedInCall::perform<Result>(rig.wrapper, rig.client, rig.keys->key, call));
  ASSERT_EQ(outcome.kind(), AuthenticatedOutcome<Result>::Kind::success);
  EXPECT_EQ(outcome.value()->error(), ReferralFailure::signedOut);
  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/v1/me/referrals/summary");
}

}  // namespace
}  // namespace vesk
