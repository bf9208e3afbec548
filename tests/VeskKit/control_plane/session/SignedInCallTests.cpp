// A signed-in call the way every feature call runs: through the wrapper,
// with the shared nonce store and the server clock, against the stand-in.

#include "VeskKit/control_plane/session/SignedInCall.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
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

// Call A finds no nonce in the store, is refused for it and retries; call B
// takes the store's nonce at one step of A's (once A has taken its own, as
// A's refusal is fed, once it has been fed, once A's retry's answer has been
// fed), forced through the store's hook on this one thread, and sends
// either there and then or only once A has ended. Every answer hands out the
// next nonce, as the control plane's do. In every order no nonce is signed
// twice and both calls succeed.
TEST(SignedInCall, NoNonceIsSignedByTwoCallsWhereverOneTakesFromTheStoreDuringAnothersRetry) {
  using Step = detail::NonceStoreStep;
  const struct {
    const char* what;
    Step step;
    int time;
  } takes[] = {
      {"B takes once A has taken", Step::taken, 1},
      {"B takes as A's refusal is fed", Step::feeding, 1},
      {"B takes between A's feed and A's retry", Step::fed, 1},
      {"B takes once A's retry's answer is fed", Step::fed, 2},
  };
  for (const auto& take : takes) {
    for (const bool sendsAtOnce : {true, false}) {
      SCOPED_TRACE(std::string(take.what) + (sendsAtOnce ? ", sends at once" : ", sends after A"));
      SignedInRig rig;
      rig.registerDevice("device-1", "token-1");
      rig.plane.route("POST", "/v1/(a|b)", [](StandInControlPlane::Exchange& x) {
        if (!x.requireSignedSession()) return;
        x.response.set_header("X-Vesk-Server-Nonce", x.plane.issueNonce());
        x.answerJSON(200, {{"ok", true}});
      });
      const auto credentials = [&rig] { return SignedInCall::credentials(rig.client, "token-1", *rig.keys->key); };
      const auto post = [&rig](std::string_view path, const ControlPlaneCredentials& signing) {
        return ControlPlaneCall::signedSend(rig.client, path, "POST", signing).statusCode;
      };

      std::optional<ControlPlaneCredentials> b;
      std::optional<int> bStatus;
      int reached = 0;
      detail::setNonceStoreHook(*rig.nonces, [&](Step step) {
        if (b || step != take.step || ++reached != take.time) return;
        b.emplace(credentials());
        if (sendsAtOnce) bStatus = post("/v1/b", *b);
      });
      const ControlPlaneCredentials a = credentials();
      ASSERT_EQ(a.nonce, "");
      const int aStatus = post("/v1/a", a);
      ASSERT_TRUE(b) << "B took nothing";
      if (!bStatus) bStatus = post("/v1/b", *b);
      detail::setNonceStoreHook(*rig.nonces, nullptr);

      EXPECT_EQ(aStatus, 200);
      EXPECT_EQ(*bStatus, 200);
      std::map<std::string, std::vector<std::string>> signers;
      for (const auto& request : rig.plane.requests()) {
        if (const auto nonce = request.header("X-Vesk-Nonce")) signers[*nonce].push_back(request.path);
      }
      for (const auto& [nonce, paths] : signers) {
        EXPECT_EQ(paths.size(), 1u) << nonce << " signed by " << ::testing::PrintToString(paths);
      }
    }
  }
}

}  // namespace
}  // namespace vesk
