// A signed-in call the way every feature call runs: through the wrapper,
// with the shared nonce store and the server clock, against the stand-in.

#include "VeskKit/control_plane/session/SignedInCall.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {
namespace {

using testing::SignedInRig;
using testing::StandInControlPlane;

// The device the stand-in says signed the call.
std::string whoAmI(const ControlPlaneClient& client, const ControlPlaneCredentials& credentials,
                   std::string_view path) {
  const platform::HTTPResponse answer = ControlPlaneCall::signedSend(client, path, "GET", credentials);
  ControlPlaneCall::requireSuccess(answer);
  return nlohmann::json::parse(platform::string(answer.body)).at("device").get<std::string>();
}

TEST(SignedInCall, TheNonceStoreIsFilledFromAnAnswerAndConsumedByTheNextCall) {
  SignedInRig rig;
  rig.signInDevice("device-1");
  // The first route hands out the next nonce with its answer, as the
  // control plane does; the second does not.
  rig.plane.route("GET", "/v1/me", [](StandInControlPlane::Exchange& x) {
    if (!x.requireSignedSession()) return;
    x.response.set_header("X-Vesk-Server-Nonce", x.plane.issueNonce());
    x.answerJSON(200, {{"device", *x.deviceID}});
  });
  rig.plane.route("GET", "/v1/me/again", [](StandInControlPlane::Exchange& x) {
    if (!x.requireSignedSession()) return;
    x.answerJSON(200, {{"device", *x.deviceID}});
  });
  const auto call = [&rig](std::string path) {
    const SignedInCall::Call<std::string> me = [path](const ControlPlaneClient& client,
                                                      const ControlPlaneCredentials& credentials) {
      return whoAmI(client, credentials, path);
    };
    return rig.runner.run(SignedInCall::perform<std::string>(rig.wrapper, rig.client, rig.keys->key, me));
  };

  ASSERT_FALSE(rig.nonces->hasUsableNonce(Date::now()));
  // Without a nonce the first send is refused with one, which the pipeline
  // keeps and signs the resend with; the answer then brings the next one.
  const AuthenticatedOutcome<std::string> first = call("/v1/me");
  ASSERT_EQ(first.kind(), AuthenticatedOutcome<std::string>::Kind::success) << first.description();
  EXPECT_EQ(first.value(), "device-1");
  ASSERT_EQ(rig.plane.requests().size(), 2u);
  EXPECT_EQ(rig.plane.requests()[0].header("X-Vesk-Nonce"), std::nullopt);
  ASSERT_TRUE(rig.nonces->hasUsableNonce(Date::now())) << "the answer's nonce is kept";

  const AuthenticatedOutcome<std::string> second = call("/v1/me/again");
  ASSERT_EQ(second.kind(), AuthenticatedOutcome<std::string>::Kind::success) << second.description();
  const auto requests = rig.plane.requests();
  ASSERT_EQ(requests.size(), 3u) << "the kept nonce was accepted at once";
  EXPECT_EQ(requests[2].path, "/v1/me/again");
  EXPECT_TRUE(requests[2].header("X-Vesk-Nonce")) << "signed with the kept nonce";
  EXPECT_EQ(requests[2].header("X-Vesk-Timestamp"), std::to_string(testing::rigServerUnix));
  EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now())) << "the nonce went to that call";
  EXPECT_EQ(rig.plane.outstandingNonces(), 0u);
}

}  // namespace
}  // namespace vesk
