#include "VeskKit/control_plane/devices/CrossDeviceCalls.hpp"

#include <gtest/gtest.h>

#include "VeskKit/control_plane/devices/CrossDeviceQR.hpp"
#include "tests/VeskKit/control_plane/devices/DeviceCallsFixture.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using testing::FailingTransport;
using testing::StandInDevices;
using testing::serverUnix;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;

constexpr const char* crossDeviceStartPath = "/v1/me/cross-device/start";
constexpr const char* pendingPath = "/v1/me/cross-device/pending";
constexpr const char* approvePath = "/v1/me/cross-device/approve";
constexpr const char* denyPath = "/v1/me/cross-device/deny";

const CrossDeviceApproveRequest tvCode = CrossDeviceApproveRequest::withUserCode("BCDF-GHJK");
const CrossDeviceApproveRequest pairingCode = CrossDeviceApproveRequest::withPairingCode("PAIR-77");

class CrossDeviceCallsTests : public testing::DeviceCallsFixture {
 protected:
  CrossDeviceCallsTests() {
    StandInDevices::Waiting tv{"tvos", "Den TV", "tv", "BCDF-GHJK", serverUnix - 30, serverUnix + 600};
    devices.waitWithUserCode("BCDFGHJK", tv);
    StandInDevices::Waiting mac{"macos", "", "desktop", std::nullopt, serverUnix - 5, serverUnix + 600};
    devices.waitWithPairingCode("PAIR-77", mac);
  }

  Expected<CrossDeviceInvite, CrossDeviceInviteFailure> invite(const ControlPlaneClient& c) {
    return startCrossDeviceInvite(c, bearer, key, nonce(), now());
  }
  Expected<CrossDevicePending, CrossDeviceFailure> pending(const CrossDeviceApproveRequest& r) {
    return pendingCrossDevice(client(), r, bearer, key, nonce(), now());
  }
  Expected<CrossDeviceApproved, CrossDeviceFailure> approve(const CrossDeviceApproveRequest& r) {
    return approveCrossDevice(client(), r, bearer, key, nonce(), now());
  }
  Expected<void, CrossDeviceFailure> deny(const CrossDeviceApproveRequest& r) {
    return denyCrossDevice(client(), r, bearer, key, nonce(), now());
  }
};

TEST_F(CrossDeviceCallsTests, AnInvitationIsAskedForWithoutABodyAndReadFromTheAnswer) {
  const auto result = invite(client());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->inviteToken, "invite-1");
  EXPECT_EQ(result->qrPayload, "vesk://invite?t=invite-1");
  EXPECT_EQ(result->expiresAt, Date::fromUnixSeconds(serverUnix + 600));
  EXPECT_TRUE(CrossDeviceQR::isInvite(result->qrPayload));

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, crossDeviceStartPath);
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-1");
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "the signature and nonce were accepted";
}

TEST_F(CrossDeviceCallsTests, AnInvitationRefusalIsClassifiedByItsStatus) {
  devices.setInvitationLimit(0);
  EXPECT_EQ(invite(client()).error(), CrossDeviceInviteFailure::limit);

  const struct {
    Answer answer;
    CrossDeviceInviteFailure failure;
  } cases[] = {
      {Answer::error(503, "maintenance"), CrossDeviceInviteFailure::refused},
      {Answer::error(409, "already_paired"), CrossDeviceInviteFailure::limit},
      {Answer{409, "", {}, false}, CrossDeviceInviteFailure::limit},
      {Answer::error(429, "slow_down"), CrossDeviceInviteFailure::rateLimited},
      {Answer::error(401, "invalid_token"), CrossDeviceInviteFailure::signedOut},
      // A 2xx answer that is not an invitation.
      {Answer::json(200, {{"invite_token", "t"}, {"qr_payload", "q"}}), CrossDeviceInviteFailure::refused},
      {Answer{200, "", {}, false}, CrossDeviceInviteFailure::refused},
  };
  for (const auto& c : cases) {
    plane.script("POST", crossDeviceStartPath, c.answer);
    const auto result = invite(client());
    ASSERT_FALSE(result) << c.answer.body;
    EXPECT_EQ(result.error(), c.failure) << c.answer.status << " " << c.answer.body;
  }
  plane.revokeAccessToken(bearer);
  EXPECT_EQ(invite(client()).error(), CrossDeviceInviteFailure::signedOut);
}

TEST_F(CrossDeviceCallsTests, OnlyTheInvitationTellsOfflineFromUnreachable) {
  const auto offline = std::make_shared<FailingTransport>(HTTPTransportError::Kind::offline);
  EXPECT_EQ(invite(clientOver(offline)).error(), CrossDeviceInviteFailure::offline);
  EXPECT_EQ(invite(clientOver(std::make_shared<FailingTransport>(HTTPTransportError::Kind::timedOut))).error(),
            CrossDeviceInviteFailure::unreachable);
  EXPECT_EQ(invite(clientOfAClosedPort()).error(), CrossDeviceInviteFailure::unreachable);

  const ControlPlaneClient offlineClient = clientOver(offline);
  EXPECT_EQ(pendingCrossDevice(offlineClient, tvCode, bearer, key, "", now()).error(),
            CrossDeviceFailure::unreachable);
  EXPECT_EQ(approveCrossDevice(offlineClient, tvCode, bearer, key, "", now()).error(),
            CrossDeviceFailure::unreachable);
  EXPECT_EQ(denyCrossDevice(offlineClient, tvCode, bearer, key, "", now()).error(), CrossDeviceFailure::unreachable);
  EXPECT_EQ(offline->sends.load(), 4) << "one send each, no retry";
  const ControlPlaneClient closed = clientOfAClosedPort();
  EXPECT_EQ(denyCrossDevice(closed, tvCode, bearer, key, "", now()).error(), CrossDeviceFailure::unreachable);
}

TEST_F(CrossDeviceCallsTests, AnErrorThePipelineThrowsThatIsNoTransportFailureIsUnreachable) {
  // A timestamp refusal on every send: the pipeline throws clockSkew.
  const int always = testing::StandInControlPlane::always;
  plane.script("POST", crossDeviceStartPath, Answer::error(401, "dpop_skew_exceeded"), always);
  EXPECT_EQ(invite(client()).error(), CrossDeviceInviteFailure::unreachable);
  plane.script("POST", approvePath, Answer::error(401, "dpop_skew_exceeded"), always);
  EXPECT_EQ(approve(tvCode).error(), CrossDeviceFailure::unreachable);
}

TEST_F(CrossDeviceCallsTests, PendingNamesTheWaitingDeviceByTheCodeInTheBody) {
  const auto tv = pending(tvCode);
  ASSERT_TRUE(tv) << tv.error();
  EXPECT_EQ(*tv, (CrossDevicePending{"tvos", "Den TV", "tv", "BCDF-GHJK", Date::fromUnixSeconds(serverUnix - 30)}));

  // No user code in the answer, and an empty label.
  const auto mac = pending(pairingCode);
  ASSERT_TRUE(mac) << mac.error();
  EXPECT_EQ(mac->userCode, std::nullopt);
  EXPECT_EQ(mac->labelIfAny(), std::nullopt);

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, pendingPath);
  EXPECT_EQ(requests[0].body, R"({"user_code":"BCDF-GHJK"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"pairing_code":"PAIR-77"})");

  // An answer without its date is no answer.
  plane.script("POST", pendingPath,
               Answer::json(200, {{"platform", "tvos"}, {"device_label", "l"}, {"device_class", "tv"}}));
  EXPECT_EQ(pending(tvCode).error(), CrossDeviceFailure::refused);
}

TEST_F(CrossDeviceCallsTests, ApprovingPairsTheWaitingDeviceOnceOnly) {
  const auto approved = approve(tvCode);
  ASSERT_TRUE(approved) << approved.error();
  EXPECT_EQ(*approved, (CrossDeviceApproved{"paired-1", "tvos", Date::fromUnixSeconds(serverUnix)}));
  EXPECT_TRUE(devices.device("paired-1"));
  EXPECT_EQ(plane.requests().back().body, R"({"user_code":"BCDF-GHJK"})");

  EXPECT_EQ(approve(tvCode).error(), CrossDeviceFailure::alreadyUsed);
  EXPECT_EQ(pending(tvCode).error(), CrossDeviceFailure::alreadyUsed);
  EXPECT_EQ(deny(tvCode).error(), CrossDeviceFailure::alreadyUsed);
}

TEST_F(CrossDeviceCallsTests, TheStandInsRefusalsReachTheScreenAsTheirFailures) {
  devices.setDeviceLimit(1);
  EXPECT_EQ(approve(pairingCode).error(), CrossDeviceFailure::deviceLimit);
  EXPECT_EQ(approve(CrossDeviceApproveRequest::withPairingCode("unknown")).error(), CrossDeviceFailure::notFound);
  devices.waitWithPairingCode("OLD", {"ios", "Phone", "phone", std::nullopt, serverUnix - 900, serverUnix - 300});
  EXPECT_EQ(approve(CrossDeviceApproveRequest::withPairingCode("OLD")).error(), CrossDeviceFailure::expired);
  EXPECT_EQ(approve(CrossDeviceApproveRequest{std::nullopt, std::nullopt}).error(), CrossDeviceFailure::invalidCode);
  plane.revokeAccessToken(bearer);
  EXPECT_EQ(approve(pairingCode).error(), CrossDeviceFailure::signedOut);
}

TEST_F(CrossDeviceCallsTests, ScriptedRefusalsAreClassifiedWithTheirBodies) {
  const struct {
    const char* path;
    Answer answer;
    CrossDeviceFailure failure;
  } cases[] = {
      {approvePath, Answer::error(409, "already_paired"), CrossDeviceFailure::alreadyUsed},
      {approvePath, Answer::error(409, "device_limit_reached"), CrossDeviceFailure::deviceLimit},
      {approvePath, Answer{409, "", {}, false}, CrossDeviceFailure::alreadyRegistered},
      {approvePath, Answer{409, "conflict", {}, false}, CrossDeviceFailure::alreadyRegistered},
      {approvePath, Answer::error(400, "device_limit_reached"), CrossDeviceFailure::invalidCode},
      {approvePath, Answer{400, "", {}, false}, CrossDeviceFailure::invalidCode},
      {approvePath, Answer::error(429, "slow_down"), CrossDeviceFailure::rateLimited},
      {approvePath, Answer::error(500, "server_error"), CrossDeviceFailure::refused},
      {approvePath, Answer::json(200, {{"device_id", "d"}, {"platform", "p"}}), CrossDeviceFailure::refused},
      {approvePath, Answer::json(201, JSON::array()), CrossDeviceFailure::refused},
      {denyPath, Answer::error(410, "expired"), CrossDeviceFailure::expired},
      {denyPath, Answer::error(409, "device_limit_reached"), CrossDeviceFailure::deviceLimit},
      {pendingPath, Answer::error(404, "already_paired"), CrossDeviceFailure::notFound},
  };
  for (const auto& c : cases) {
    plane.script("POST", c.path, c.answer);
    const std::string what = std::string(c.path) + " " + std::to_string(c.answer.status) + " " + c.answer.body;
    if (c.path == approvePath) {
      const auto result = approve(tvCode);
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error(), c.failure) << what;
    } else if (c.path == denyPath) {
      const auto result = deny(tvCode);
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error(), c.failure) << what;
    } else {
      const auto result = pending(tvCode);
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error(), c.failure) << what;
    }
  }
}

TEST_F(CrossDeviceCallsTests, DenyingSucceedsOnAny2xxWithoutReadingTheBody) {
  EXPECT_TRUE(deny(pairingCode));
  EXPECT_EQ(plane.requests().back().body, R"({"pairing_code":"PAIR-77"})");
  EXPECT_EQ(pending(pairingCode).error(), CrossDeviceFailure::notFound) << "a denied request is gone";

  plane.script("POST", denyPath, Answer{200, "not json at all", {}, false});
  EXPECT_TRUE(deny(tvCode));
}

TEST_F(CrossDeviceCallsTests, ACodeThatCannotBeWrittenIsNeverSent) {
  const auto broken = CrossDeviceApproveRequest::withUserCode("BCDF\xff");
  EXPECT_EQ(pending(broken).error(), CrossDeviceFailure::unreachable);
  EXPECT_EQ(approve(broken).error(), CrossDeviceFailure::unreachable);
  EXPECT_EQ(deny(broken).error(), CrossDeviceFailure::unreachable);
  EXPECT_TRUE(plane.requests().empty());
}

}  // namespace
}  // namespace vesk
