#include "VeskKit/control_plane/devices/DeviceManagementCalls.hpp"

#include <gtest/gtest.h>

#include "tests/VeskKit/control_plane/devices/DeviceCallsFixture.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using testing::FailingTransport;
using Answer = testing::StandInControlPlane::Answer;

class DeviceManagementCallsTests : public testing::DeviceCallsFixture {
 protected:
  DeviceManagementCallsTests() {
    devices.addDevice("abc", "Kitchen iPad");
    devices.addDevice("def", "Old phone");
  }

  Expected<DeviceRevokeResponse, DeviceRevokeFailure> revoke(std::string_view id) {
    return revokeDevice(client(), id, bearer, key, nonce(), now());
  }
  Expected<void, DeviceRevokeFailure> rename(std::string_view id, const std::string& label) {
    return renameDevice(client(), id, label, bearer, key, nonce(), now());
  }
};

TEST_F(DeviceManagementCallsTests, RevokeAndRenameNameTheDeviceInThePath) {
  const auto revoked = revoke("abc");
  ASSERT_TRUE(revoked) << revoked.error();
  EXPECT_EQ(*revoked, (DeviceRevokeResponse{"revoked", 1}));
  EXPECT_TRUE(devices.device("abc")->revoked);
  EXPECT_FALSE(devices.device("def")->revoked);

  ASSERT_TRUE(rename("def", "Phone (old)"));
  EXPECT_EQ(devices.device("def")->label, "Phone (old)");

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/me/devices/abc/revoke");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_EQ(requests[1].target, "/v1/me/devices/def");
  EXPECT_EQ(requests[1].body, R"x({"label":"Phone (old)"})x");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "both signatures and nonces were accepted";
}

TEST_F(DeviceManagementCallsTests, RevokingAllOthersSparesThisDevice) {
  const auto revoked = revokeAllOtherDevices(client(), bearer, key, nonce(), now());
  ASSERT_TRUE(revoked) << revoked.error();
  EXPECT_EQ(*revoked, (DeviceRevokeResponse{"revoked", 2}));
  EXPECT_EQ(plane.requests().back().target, "/v1/me/devices/revoke-all-others");
  EXPECT_FALSE(devices.device("this-device")->revoked);
  EXPECT_TRUE(devices.device("abc")->revoked);
  EXPECT_TRUE(devices.device("def")->revoked);
}

// An id is one path segment whatever it holds: it reaches the stand-in as
// that one device, escaped once, and the signature covers the path as sent.
TEST_F(DeviceManagementCallsTests, AnIdIsEscapedOnceAsOneSegmentAndSignedAsSent) {
  const struct {
    std::string id;
    const char* segment;
  } cases[] = {
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"../../auth/revoke", "..%2F..%2Fauth%2Frevoke"},
      {"a?b=1", "a%3Fb=1"},
      {"a#b", "a%23b"},
      {"100%", "100%25"},
      {"%2F", "%252F"},
      {"a b", "a%20b"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"revoke-all-others", "revoke-all-others"},
      // The service's own ids are unchanged.
      {"dev_01HZX-9.q~:@", "dev_01HZX-9.q~:@"},
  };
  for (const auto& c : cases) {
    devices.addDevice(c.id, "target");
    const auto revoked = revoke(c.id);
    ASSERT_TRUE(revoked) << c.id << ": " << revoked.error();
    EXPECT_EQ(revoked->status, "revoked") << c.id;
    EXPECT_TRUE(devices.device(c.id)->revoked) << c.id;
    EXPECT_EQ(plane.requests().back().target, "/v1/me/devices/" + std::string(c.segment) + "/revoke") << c.id;

    ASSERT_TRUE(rename(c.id, "renamed")) << c.id;
    EXPECT_EQ(devices.device(c.id)->label, "renamed") << c.id;
    EXPECT_EQ(plane.requests().back().target, "/v1/me/devices/" + std::string(c.segment)) << c.id;
  }
  for (const char* bystander : {"this-device", "abc", "def"}) {
    EXPECT_FALSE(devices.device(bystander)->revoked) << bystander;
    EXPECT_NE(devices.device(bystander)->label, "renamed") << bystander;
  }
  EXPECT_EQ(plane.outstandingNonces(), 0u);
}

TEST_F(DeviceManagementCallsTests, AnEmptyIdNamesNoDeviceAndNothingIsSent) {
  EXPECT_EQ(revoke("").error(), DeviceRevokeFailure::unreachable);
  EXPECT_EQ(rename("", "x").error(), DeviceRevokeFailure::unreachable);
  EXPECT_TRUE(plane.requests().empty());
}

TEST_F(DeviceManagementCallsTests, RefusalsAreSignedOutFor401AndRefusedOtherwise) {
  const struct {
    Answer answer;
    DeviceRevokeFailure failure;
  } cases[] = {
      {Answer::error(401, "invalid_token"), DeviceRevokeFailure::signedOut},
      {Answer{401, "", {}, false}, DeviceRevokeFailure::signedOut},
      {Answer::error(403, "forbidden"), DeviceRevokeFailure::refused},
      {Answer::error(404, "not_found"), DeviceRevokeFailure::refused},
      {Answer::error(500, "server_error"), DeviceRevokeFailure::refused},
      {Answer::error(429, "slow_down"), DeviceRevokeFailure::refused},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.answer.status) + " " + c.answer.body;
    plane.script("POST", "/v1/me/devices/abc/revoke", c.answer);
    EXPECT_EQ(revoke("abc").error(), c.failure) << what;
    plane.script("POST", "/v1/me/devices/revoke-all-others", c.answer);
    EXPECT_EQ(revokeAllOtherDevices(client(), bearer, key, nonce(), now()).error(), c.failure) << what;
    plane.script("PATCH", "/v1/me/devices/abc", c.answer);
    EXPECT_EQ(rename("abc", "x").error(), c.failure) << what;
  }
  EXPECT_FALSE(devices.device("abc")->revoked);

  plane.revokeAccessToken(bearer);
  EXPECT_EQ(revoke("abc").error(), DeviceRevokeFailure::signedOut);
  EXPECT_EQ(rename("abc", "x").error(), DeviceRevokeFailure::signedOut);
}

TEST_F(DeviceManagementCallsTests, ARevokeAnswerIsReadStrictlyAndHandedBackAsSent) {
  const struct {
    Answer answer;
    std::optional<DeviceRevokeResponse> read;
  } cases[] = {
      {Answer::json(200, {{"status", "queued"}, {"count", 0}}), DeviceRevokeResponse{"queued", 0}},
      {Answer::json(202, {{"count", -4}, {"status", ""}, {"extra", true}}), DeviceRevokeResponse{"", -4}},
      {Answer::json(200, {{"status", "revoked"}}), std::nullopt},
      {Answer::json(200, {{"status", "revoked"}, {"count", "1"}}), std::nullopt},
      {Answer{200, "", {}, false}, std::nullopt},
      {Answer{204, "", {}, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    plane.script("POST", "/v1/me/devices/abc/revoke", c.answer);
    const auto result = revoke("abc");
    if (c.read) {
      ASSERT_TRUE(result) << c.answer.body;
      EXPECT_EQ(*result, *c.read);
    } else {
      ASSERT_FALSE(result) << c.answer.body;
      EXPECT_EQ(result.error(), DeviceRevokeFailure::refused) << c.answer.body;
    }
  }
}

TEST_F(DeviceManagementCallsTests, ARenameSucceedsOnAny2xxAndSendsTheLabelAsGiven) {
  plane.script("PATCH", "/v1/me/devices/abc", Answer{204, "", {}, false});
  EXPECT_TRUE(rename("abc", ""));
  EXPECT_EQ(plane.requests().back().body, R"({"label":""})");
  plane.script("PATCH", "/v1/me/devices/abc", Answer{200, "[not json", {}, false});
  EXPECT_TRUE(rename("abc", " spaced / label "));
  EXPECT_EQ(plane.requests().back().body, R"({"label":" spaced \/ label "})");

  const std::size_t sent = plane.requests().size();
  EXPECT_EQ(rename("abc", "bad\xc3").error(), DeviceRevokeFailure::unreachable);
  EXPECT_EQ(plane.requests().size(), sent) << "a label that cannot be written is never sent";
}

TEST_F(DeviceManagementCallsTests, EveryPipelineErrorIsUnreachableOfflineIncluded) {
  for (const ControlPlaneClient& c :
       {clientOfAClosedPort(), clientOver(std::make_shared<FailingTransport>(HTTPTransportError::Kind::offline))}) {
    EXPECT_EQ(revokeDevice(c, "abc", bearer, key, "", now()).error(), DeviceRevokeFailure::unreachable);
    EXPECT_EQ(revokeAllOtherDevices(c, bearer, key, "", now()).error(), DeviceRevokeFailure::unreachable);
    EXPECT_EQ(renameDevice(c, "abc", "x", bearer, key, "", now()).error(), DeviceRevokeFailure::unreachable);
  }
  const int always = testing::StandInControlPlane::always;
  plane.script("POST", "/v1/me/devices/abc/revoke", Answer::error(401, "dpop_skew_exceeded"), always);
  EXPECT_EQ(revoke("abc").error(), DeviceRevokeFailure::unreachable);
}

}  // namespace
}  // namespace vesk
