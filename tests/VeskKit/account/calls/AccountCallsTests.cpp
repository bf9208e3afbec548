#include "VeskKit/account/calls/AccountCalls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "tests/VeskKit/account/calls/AccountCallsFixture.hpp"
#include "tests/support/HostileJSON.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using testing::controlPlaneErrorOf;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;

class AccountCallsTests : public testing::AccountCallsFixture {
 protected:
  // Every call of the file, run against `c` with fresh credentials.
  struct Call {
    const char* name;
    const char* method;
    const char* path;
    std::function<void(const ControlPlaneClient&)> run;
  };
  std::vector<Call> calls() {
    return {
        {"me", "GET", "/v1/me", [this](const ControlPlaneClient& c) { (void)me(c, bearer, key, nonce(), now()); }},
        {"updateWall", "GET", "/v1/me",
         [this](const ControlPlaneClient& c) { (void)updateWall(c, "1.0.0", bearer, key, nonce(), now()); }},
        {"deletionPreview", "GET", "/v1/me/deletion-preview",
         [this](const ControlPlaneClient& c) { (void)deletionPreview(c, bearer, key, nonce(), now()); }},
        {"deleteAccount", "DELETE", "/v1/me",
         [this](const ControlPlaneClient& c) { deleteAccount(c, bearer, key, nonce(), now()); }},
        {"updateAdBlock", "PUT", "/v1/me/settings",
         [this](const ControlPlaneClient& c) { (void)updateAdBlock(c, true, bearer, key, nonce(), now()); }},
        {"publicGlobalStats", "GET", "/v1/stats/global",
         [](const ControlPlaneClient& c) { (void)publicGlobalStats(c, "ios/1.4.0"); }},
    };
  }

  // A document whose "vesk-apple" entry has these names, or none.
  static JSON documentWith(std::optional<std::string> minimum, std::string latest = "") {
    JSON document = {{"user", {{"id", "u-1"}, {"status", "active"}}},
                     {"devices", JSON::array()},
                     {"client_version", {{"latest_version", 42}, {"min_supported_version", 30}}}};
    if (minimum) {
      document["client_versions"] = {{"vesk-apple",
                                      {{"latest_version", 2},
                                       {"latest_version_name", latest},
                                       {"min_supported_version", 1},
                                       {"min_supported_version_name", *minimum},
                                       {"self_update_channels", JSON::array()}}}};
    }
    return document;
  }
};

TEST_F(AccountCallsTests, EverySignedCallSendsItsMethodAndPathSignedWithTheBearer) {
  account.setDocument(documentWith("1.0.0"));
  for (const Call& call : calls()) {
    call.run(client());
    const auto request = plane.requests().back();
    EXPECT_EQ(request.method, call.method) << call.name;
    EXPECT_EQ(request.path, call.path) << call.name;
    if (std::string(call.name) == "publicGlobalStats") continue;
    EXPECT_EQ(request.header("Authorization"), "Bearer " + bearer) << call.name;
    EXPECT_TRUE(request.header("X-Vesk-Signature")) << call.name;
    EXPECT_EQ(request.header("X-Vesk-Timestamp"), std::to_string(now())) << call.name;
    const bool hasBody = std::string(call.method) == "PUT";
    EXPECT_EQ(request.header("Content-Type").has_value(), hasBody) << call.name;
    EXPECT_EQ(request.body.empty(), !hasBody) << call.name;
  }
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature and nonce was accepted";
  EXPECT_TRUE(account.deleted());
}

TEST_F(AccountCallsTests, TheAnswersDecodeAsTheirTypes) {
  account.setDocument(documentWith("1.0.0"));
  EXPECT_EQ(me(client(), bearer, key, nonce(), now()).user().id(), "u-1");

  account.setDeletionPreview({{"has_active_subscription", true},
                              {"paid_until", "2027-03-01T00:00:00Z"},
                              {"days_remaining", 59},
                              {"billing_stops_automatically", false},
                              {"cancel_in_store", {"apple"}}});
  const DeletionPreview preview = deletionPreview(client(), bearer, key, nonce(), now());
  EXPECT_TRUE(preview.hasActiveSubscription());
  EXPECT_EQ(preview.daysRemaining(), 59);
  EXPECT_EQ(preview.cancelInStore(), (std::vector<std::string>{"apple"}));

  account.setEdgesActive(12);
  EXPECT_EQ(publicGlobalStats(client(), "ios/1.4.0"), GlobalStatsResponse{12});
}

TEST_F(AccountCallsTests, LargeAnswersOfManyMembersReadAsTheirShortFormsDo) {
  // A number the fast reader cannot hold sends the answer to the slower
  // reader, which once took minutes over an answer of many members.
  const std::string document = documentWith("1.0.0").dump();
  const auto outcome = [this](const std::string& body) -> std::string {
    plane.script("GET", "/v1/me", Answer{200, body, {}, false});
    try {
      const MeResponse read = me(client(), bearer, key, nonce(), now());
      return "value " + read.user().id();
    } catch (const platform::json::DecodingError& error) {
      return std::string("error ") + error.what();
    }
  };
  testing::expectLargeFormsReadAsShortForms(document, outcome);
}

TEST_F(AccountCallsTests, EveryStatusOutside2xxThrowsUnexpectedStatusWithTheBodyUnread) {
  for (const Call& call : calls()) {
    for (const int status : {400, 401, 403, 404, 409, 500, 503}) {
      plane.script(call.method, call.path, Answer::error(status, "some_word"));
      const auto error = controlPlaneErrorOf([&] { call.run(client()); });
      EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(status)) << call.name << " " << status;
    }
  }
  EXPECT_FALSE(account.deleted());
}

TEST_F(AccountCallsTests, AnUndecodable2xxThrowsTheDecodingErrorAndDeleteNeverReadsTheBody) {
  const Answer undecodable[] = {Answer{204, "", {}, false}, Answer{200, "not json", {}, false},
                                Answer::json(200, JSON::object()), Answer::json(201, {{"edges_active", "12"}})};
  for (const Call& call : calls()) {
    const bool isDelete = std::string(call.name) == "deleteAccount";
    for (const Answer& answer : undecodable) {
      plane.script(call.method, call.path, answer);
      if (isDelete) {
        EXPECT_NO_THROW(call.run(client())) << answer.status << " " << answer.body;
      } else {
        EXPECT_THROW(call.run(client()), platform::json::DecodingError)
            << call.name << " " << answer.status << " " << answer.body;
      }
    }
  }
}

TEST_F(AccountCallsTests, WhatThePipelineThrowsIsThrownOn) {
  for (const Call& call : calls()) {
    EXPECT_THROW(call.run(clientOfAClosedPort()), HTTPTransportError) << call.name;
    for (const auto kind : {HTTPTransportError::Kind::offline, HTTPTransportError::Kind::timedOut}) {
      try {
        call.run(clientFailingWith(kind, call.path));
        ADD_FAILURE() << call.name << " returned";
      } catch (const HTTPTransportError& error) {
        EXPECT_EQ(error.kind(), kind) << call.name;
      }
    }
  }
  const int always = testing::StandInControlPlane::always;
  plane.script("GET", "/v1/me", Answer::error(401, "dpop_skew_exceeded"), always);
  const auto error = controlPlaneErrorOf([&] { (void)me(client(), bearer, key, nonce(), now()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), ControlPlaneError::Kind::clockSkew);
}

TEST_F(AccountCallsTests, TheLadderIsRecordedWithTheDevicesTimeOnlyAfterASuccessWhileTheTunnelIsDown) {
  const std::vector<std::string> kept{"old"};
  const Date keptAt = Date::now().addingTimeInterval(-60);
  const struct {
    const char* name;
    std::optional<JSON> ladder;  // none: the key is left out
    bool tunnelDown;
    std::optional<int> refusal;
    bool recorded;
  } cases[] = {
      {"two names, tunnel down", JSON{"xray-reality", "wireguard"}, true, std::nullopt, true},
      {"two names, tunnel up", JSON{"xray-reality", "wireguard"}, false, std::nullopt, false},
      {"absent", std::nullopt, true, std::nullopt, false},
      {"null", JSON(nullptr), true, std::nullopt, false},
      {"empty", JSON::array(), true, std::nullopt, false},
      {"not a list", JSON("x"), true, std::nullopt, false},
      {"refused", JSON{"xray-reality", "wireguard"}, true, 401, false},
  };
  for (const auto& c : cases) {
    TunnelLadderHint hint;
    hint.record(kept, keptAt);
    hint.setTunnelDown(c.tunnelDown);
    JSON document = documentWith(std::nullopt);
    if (c.ladder) document["ladder"] = *c.ladder;
    account.setDocument(document);
    if (c.refusal) plane.script("GET", "/v1/me", Answer::error(*c.refusal, "invalid_token"));

    const Date start = Date::now();
    try {
      (void)me(client(), bearer, key, nonce(), now(), hint, [] { return Date::now(); });
      EXPECT_FALSE(c.refusal) << c.name;
    } catch (const ControlPlaneError& error) {
      EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(*c.refusal)) << c.name;
    }
    const Date end = Date::now();

    if (c.recorded) {
      EXPECT_EQ(hint.current(end), (std::vector<std::string>{"xray-reality", "wireguard"})) << c.name;
      EXPECT_TRUE(hint.current(start.addingTimeInterval(-0.001)).empty()) << c.name << ": stamped after the start";
    } else {
      EXPECT_EQ(hint.current(end), kept) << c.name;
      EXPECT_EQ(hint.current(keptAt), kept) << c.name << ": the old time stays";
    }
  }
}

TEST_F(AccountCallsTests, TheWallBlocksOnlyAnOwnVersionBelowTheMinimum) {
  const UpdateWallState blocking = UpdateWallState::blocking(WallAction::openAppStore);
  const struct {
    const char* own;
    std::optional<std::string> minimum;
    UpdateWallState wall;
  } cases[] = {
      {"1.4.0", "1.4.1", blocking},
      {"1.4.0", "1.4.0", UpdateWallState::hidden()},
      {"1.4.0", "1.3.9", UpdateWallState::hidden()},
      {"1.4.0", "2.0", UpdateWallState::hidden()},
      {"1.4.0", std::nullopt, UpdateWallState::hidden()},
      {"1.4", "1.4.1", UpdateWallState::hidden()},
      {"1.10.0", "1.9.0", UpdateWallState::hidden()},
      {"1.9.0", "1.10.0", blocking},
  };
  for (const auto& c : cases) {
    account.setDocument(documentWith(c.minimum));
    EXPECT_EQ(updateWall(client(), c.own, bearer, key, nonce(), now()), c.wall)
        << c.own << " against " << c.minimum.value_or("none");
  }
}

TEST_F(AccountCallsTests, TheAdBlockSwitchSendsOnlyItsKeyAndGetsTheSettingsBack) {
  const SettingsView off = updateAdBlock(client(), false, bearer, key, nonce(), now());
  EXPECT_EQ(off, SettingsView(false, true, std::nullopt));
  auto request = plane.requests().back();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, R"({"dns_ad_block_enabled":false})");

  EXPECT_EQ(updateAdBlock(client(), true, bearer, key, nonce(), now()), SettingsView(true, true, std::nullopt));
  EXPECT_EQ(plane.requests().back().body, R"({"dns_ad_block_enabled":true})");
  EXPECT_EQ(account.settings()["dns_ad_block_enabled"], true);
}

TEST_F(AccountCallsTests, TheStatisticsGoUnsignedWithTheClientTagAsGiven) {
  EXPECT_EQ(publicGlobalStats(client(), "ios/9.9.9"), GlobalStatsResponse{12});
  const auto request = plane.requests().back();
  EXPECT_EQ(request.header("X-Vesk-Client"), "ios/9.9.9");
  for (const char* absent : {"Authorization", "X-Vesk-Signature", "X-Vesk-Nonce", "X-Vesk-Timestamp", "Content-Type"}) {
    EXPECT_EQ(request.header(absent), std::nullopt) << absent;
  }
  EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now()));
  EXPECT_EQ(rig.clock.offset(), std::nullopt);

  const std::size_t sent = plane.requests().size();
  for (const char* tag : {"ios/1\r\nAuthorization: Bearer x", "ios/1\nX: y", "ios/1\r"}) {
    EXPECT_THROW((void)publicGlobalStats(client(), tag), HTTPTransportError);
  }
  EXPECT_EQ(plane.requests().size(), sent) << "a tag that would split the header is never sent";
}

TEST_F(AccountCallsTests, DeletingSucceedsOnAny2xxAndA409Throws) {
  plane.script("DELETE", "/v1/me", Answer{200, "{\"anything\": [", {}, false});
  EXPECT_NO_THROW(deleteAccount(client(), bearer, key, nonce(), now()));
  EXPECT_FALSE(account.deleted()) << "the scripted answer went first";
  plane.script("DELETE", "/v1/me", Answer::error(409, "subscription_active"));
  EXPECT_EQ(controlPlaneErrorOf([&] { deleteAccount(client(), bearer, key, nonce(), now()); }),
            ControlPlaneError::unexpectedStatus(409));
  EXPECT_NO_THROW(deleteAccount(client(), bearer, key, nonce(), now()));
  EXPECT_TRUE(account.deleted());
}

// Through the wrapper the app uses: a 401 refreshes the session once and
// runs the whole call once more.
class SignedInAccountCallsTests : public testing::AccountCallsFixture {
 protected:
  AuthenticatedOutcome<DeletionPreview> preview() {
    const SignedInCall::Call<DeletionPreview> call = [](const ControlPlaneClient& c,
                                                        const ControlPlaneCredentials& credentials) {
      return deletionPreview(c, *credentials.bearer, credentials.key, credentials.nonce, credentials.unixSeconds);
    };
    return rig.runner.run(SignedInCall::perform<DeletionPreview>(rig.wrapper, rig.client, rig.keys->key, call));
  }
  // Each refresh that went through saves the session it got.
  int refreshes() const { return rig.store->saves.load(); }
};

TEST_F(SignedInAccountCallsTests, ADeadTokenIsRefreshedOnceAndTheCallSucceedsOnTheRetry) {
  const auto issued = rig.signInDevice("device-1");
  plane.revokeAccessToken(issued.jwt);
  const auto outcome = preview();
  ASSERT_EQ(outcome.kind(), AuthenticatedOutcome<DeletionPreview>::Kind::success) << outcome.description();
  EXPECT_EQ(outcome.value()->daysRemaining(), 0);
  EXPECT_EQ(refreshes(), 1);
}

TEST_F(SignedInAccountCallsTests, TwoRefusalsGiveNoSecondRefresh) {
  rig.signInDevice("device-1");
  plane.script("GET", "/v1/me/deletion-preview", Answer::error(401, "invalid_token"), 2);
  const auto outcome = preview();
  EXPECT_NE(outcome.kind(), AuthenticatedOutcome<DeletionPreview>::Kind::success);
  EXPECT_EQ(refreshes(), 1);
  std::size_t sends = 0;
  for (const auto& request : plane.requests()) sends += request.path == "/v1/me/deletion-preview";
  EXPECT_EQ(sends, 2u);
}

}  // namespace
}  // namespace vesk
