// The shared mechanics of a feature call against the stand-in: what a
// public request carries and feeds, a body written before anything is sent,
// and which errors attempt() hands back.

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "VeskKit/control_plane/devices/DeviceLabelRequest.hpp"
#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "platform/core/JSON.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {
namespace {

using testing::SignedInRig;
using testing::StandInControlPlane;

TEST(ControlPlaneCall, APublicGetCarriesOnlyTheClientTagAndFeedsNothing) {
  SignedInRig rig;
  rig.plane.route("GET", "/v1/stats/global", [](StandInControlPlane::Exchange& x) {
    x.response.set_header("X-Vesk-Server-Nonce", x.plane.issueNonce());
    x.answerJSON(200, {{"error", "none"}});
  });
  const platform::HTTPResponse answer = ControlPlaneCall::publicGet(rig.client, "/v1/stats/global", "ios/9.9");
  EXPECT_EQ(answer.statusCode, 200);
  EXPECT_EQ(ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer).error, "none");

  const auto requests = rig.plane.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("X-Vesk-Client"), "ios/9.9");
  for (const char* absent : {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp", "Content-Type"}) {
    EXPECT_EQ(requests[0].header(absent), std::nullopt) << absent;
  }
  EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now())) << "the answer's nonce is not kept";
  EXPECT_EQ(rig.clock.offset(), std::nullopt) << "the answer's date is not learned";
}

TEST(ControlPlaneCall, StatusesOutside2xxAreUnexpectedStatusWithTheBodyUnread) {
  SignedInRig rig;
  for (const int status : {200, 300, 401, 503}) {
    rig.plane.script("GET", "/v1/stats/global", StandInControlPlane::Answer{status, "not json", {}, false});
    const platform::HTTPResponse answer = ControlPlaneCall::publicGet(rig.client, "/v1/stats/global", "ios/1");
    if (status == 200) {
      EXPECT_NO_THROW(ControlPlaneCall::requireSuccess(answer));
      EXPECT_THROW(ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer), platform::json::DecodingError);
      continue;
    }
    try {
      (void)ControlPlaneCall::decodeSuccess<APIErrorEnvelope>(answer);
      ADD_FAILURE() << status;
    } catch (const ControlPlaneError& error) {
      EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(status));
    }
  }
}

TEST(ControlPlaneCall, ABodyThatCannotBeWrittenSendsNothing) {
  SignedInRig rig;
  rig.registerDevice("device-1", "token-1");
  const ControlPlaneCredentials credentials{"token-1", *rig.keys->key, rig.plane.issueNonce(), testing::rigServerUnix};
  EXPECT_THROW(ControlPlaneCall::signedSend(rig.client, "/v1/me", "PATCH", DeviceLabelRequest{"\xff"}, credentials),
               platform::json::EncodingError);
  EXPECT_TRUE(rig.plane.requests().empty());
}

TEST(ControlPlaneCall, AttemptHandsBackFailuresAndLetsCancellationAndProgrammingErrorsThrough) {
  const auto gives = ControlPlaneCall::attempt([] { return 7; });
  ASSERT_TRUE(gives);
  EXPECT_EQ(*gives, 7);
  const auto fails = ControlPlaneCall::attempt([]() -> int { throw std::runtime_error("no answer"); });
  ASSERT_FALSE(fails);
  EXPECT_THROW(std::rethrow_exception(fails.error()), std::runtime_error);
  EXPECT_THROW((void)ControlPlaneCall::attempt([]() -> int { throw platform::CancellationError(); }),
               platform::CancellationError);
  EXPECT_THROW((void)ControlPlaneCall::attempt([]() -> int { throw 42; }), int);
}

}  // namespace
}  // namespace vesk
