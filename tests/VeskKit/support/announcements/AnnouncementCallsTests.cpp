#include "VeskKit/support/announcements/AnnouncementCalls.hpp"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/HostileJSON.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInAnnouncementRoutes.hpp"

namespace vesk {
namespace {

using platform::HTTPTransportError;
using Answer = testing::StandInControlPlane::Answer;
using JSON = testing::StandInControlPlane::JSON;

// A transport that never reaches anything: it records each request and
// throws what it was given.
class ThrowingTransport final : public platform::HTTPTransport {
 public:
  explicit ThrowingTransport(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  platform::HTTPResponse send(const platform::HTTPRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    thrower_();
    return {};
  }
  std::vector<platform::HTTPRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::function<void()> thrower_;
  mutable std::mutex mutex_;
  std::vector<platform::HTTPRequest> requests_;
};

// A device key that is gone: signing throws.
class MissingKey final : public DeviceKey {
 public:
  explicit MissingKey(const DeviceKey& real) : publicKey_(real.publicKey()) {}
  platform::Bytes publicKey() const override { return publicKey_; }
  platform::Bytes sign(platform::ByteView) const override { throw std::runtime_error("the key is gone"); }
  bool exists() const override { return false; }

 private:
  platform::Bytes publicKey_;
};

JSON item(const std::string& kind = "news") {
  return {{"kind", kind},         {"title", "Новое"},
          {"body", "Текст"},      {"title_en", "New"},
          {"image", false},       {"created_at", "2026-12-01T09:30:00Z"},
          {"read", false}};
}

// `base` with the members of `patch` set.
JSON with(JSON base, const JSON& patch) {
  for (const auto& [key, value] : patch.items()) base[key] = value;
  return base;
}

JSON detail(const std::string& id) {
  return {{"id", id},
          {"kind", "welcome"},
          {"title", "Привет"},
          {"body", "Добро пожаловать"},
          {"created_at", "2026-12-01T09:30:00.5Z"},
          {"media", JSON::array()},
          {"buttons", JSON::array({{{"position", 1},
                                    {"label", "Open"},
                                    {"style", "primary"},
                                    {"action", "screen"},
                                    {"screen_key", "plans"}}})}};
}

class AnnouncementCallsTests : public ::testing::Test {
 protected:
  AnnouncementCallsTests() {
    rig.registerDevice("this-device", bearer);
    addAnnouncementRoutes(plane, feed);
  }

  // The calls are tested without a nonce store: each is handed its nonce.
  ControlPlaneClient client() const { return rig.clientOver(rig.transport, false); }
  std::string nonce() { return plane.issueNonce(); }
  std::int64_t now() const { return rig.clock.unixSeconds(); }

  Expected<AnnouncementsResponse, AnnouncementFailure> readFeed() {
    return announcements(client(), bearer, key, nonce(), now());
  }
  Expected<AnnouncementDetail, AnnouncementFailure> readOne(std::string_view id) {
    return announcement(client(), id, bearer, key, nonce(), now());
  }
  Expected<void, AnnouncementFailure> markOne(std::string_view id) {
    return markAnnouncementRead(client(), id, bearer, key, nonce(), now());
  }
  Expected<void, AnnouncementFailure> markAll() {
    return markAllAnnouncementsRead(client(), bearer, key, nonce(), now());
  }

  testing::SignedInRig rig;
  testing::StandInControlPlane& plane = rig.plane;
  testing::StandInAnnouncements feed;
  testing::SoftwareDeviceKey& key = *rig.keys->key;
  const std::string bearer = "token-1";
};

TEST_F(AnnouncementCallsTests, TheFeedReadsAsTheStandInSendsItAndTheMarksChangeIt) {
  feed.add("a1", item("welcome"), detail("a1"));
  feed.add("a2", item("maintenance"));
  const auto first = readFeed();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->unreadCount, 2);
  ASSERT_EQ(first->items.size(), 2u);
  EXPECT_EQ(first->items[0].id, "a1");
  EXPECT_EQ(first->items[0].kind, Announcement::Kind::welcome);
  EXPECT_EQ(first->items[1].kind, Announcement::Kind::news) << "an unknown kind reads as news";
  EXPECT_EQ(first->items[1].localizedTitle(true), "New");

  const auto one = readOne("a1");
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->title, "Привет");
  ASSERT_TRUE(one->primaryButton());
  EXPECT_EQ(one->primaryButton()->screenKey, "plans");

  ASSERT_TRUE(markOne("a1"));
  EXPECT_EQ(feed.isRead("a1"), true);
  EXPECT_EQ(feed.isRead("a2"), false);
  EXPECT_EQ(readFeed()->unreadCount, 1);
  ASSERT_TRUE(markAll());
  EXPECT_EQ(feed.isRead("a2"), true);
  EXPECT_EQ(readFeed()->unreadCount, 0);

  const auto requests = plane.requests();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GET", "/v1/me/announcements"},          {"GET", "/v1/me/announcements/a1"},
      {"POST", "/v1/me/announcements/a1/read"}, {"GET", "/v1/me/announcements"},
      {"POST", "/v1/me/announcements/read"},    {"GET", "/v1/me/announcements"},
  };
  ASSERT_EQ(requests.size(), expected.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& request = requests[i];
    SCOPED_TRACE(request.method + " " + request.target);
    EXPECT_EQ(std::make_pair(request.method, request.target), expected[i]);
    if (request.method == "GET") {
      EXPECT_EQ(request.header("Content-Type"), std::nullopt);
      EXPECT_EQ(request.body, "");
    } else {
      EXPECT_EQ(request.header("Content-Type"), "application/json");
      EXPECT_EQ(request.body, "{}");
    }
    EXPECT_EQ(request.header("Authorization"), "Bearer " + bearer);
  }
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature and nonce was accepted";
}

TEST_F(AnnouncementCallsTests, FeedAnswersThatDoNotReadAreServerFailuresWithTheirStatus) {
  const struct {
    Answer answer;
    std::optional<AnnouncementFailure> failure;
  } cases[] = {
      {Answer::json(200, {{"items", JSON::array()}, {"unread_count", 0}}), std::nullopt},
      {Answer::json(203, {{"items", JSON::array()}, {"unread_count", 0}, {"extra", 1}}), std::nullopt},
      {Answer{200, "[]", {}, false}, AnnouncementFailure::server(200)},
      {Answer{200, "", {}, false}, AnnouncementFailure::server(200)},
      {Answer{204, "", {}, false}, AnnouncementFailure::server(204)},
      {Answer::json(200, {{"items", JSON::array({with(item(), {{"id", "x"}, {"action", "dance"}})})}, {"unread_count", 1}}),
       AnnouncementFailure::server(200)},
      {Answer::json(200, {{"items", JSON::array()}}), AnnouncementFailure::server(200)},
      {Answer::error(401, "invalid_token"), AnnouncementFailure::server(401)},
      {Answer::json(500, {{"items", JSON::array()}, {"unread_count", 0}}), AnnouncementFailure::server(500)},
      {Answer::error(404, "not_found"), AnnouncementFailure::server(404)},
  };
  for (const auto& c : cases) {
    plane.script("GET", "/v1/me/announcements", c.answer);
    const auto result = readFeed();
    const std::string what = std::to_string(c.answer.status) + " " + c.answer.body;
    if (c.failure) {
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error(), *c.failure) << what;
    } else {
      ASSERT_TRUE(result) << what << ": " << result.error();
      EXPECT_TRUE(result->items.empty());
      EXPECT_EQ(result->unreadCount, 0);
    }
  }
}

TEST_F(AnnouncementCallsTests, LargeFeedsOfManyMembersReadAsTheirShortFormsDo) {
  // A number the fast reader cannot hold sends the answer to the slower
  // reader, which once took minutes over an answer of many members.
  const std::string feedText = R"({"items":[],"unread_count":3})";
  const auto outcome = [this](const std::string& body) -> std::string {
    plane.script("GET", "/v1/me/announcements", Answer{200, body, {}, false});
    const auto read = readFeed();
    return read ? "value " + std::to_string(read->unreadCount) : "failure " + ::testing::PrintToString(read.error());
  };
  testing::expectLargeFormsReadAsShortForms(feedText, outcome);
}

TEST_F(AnnouncementCallsTests, AnUnknownKindInTheFeedReadsAsNews) {
  JSON unknown = item("maintenance");
  unknown["id"] = "x";
  plane.script("GET", "/v1/me/announcements", Answer::json(200, {{"items", JSON::array({unknown})}, {"unread_count", 1}}));
  const auto result = readFeed();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->items.at(0).kind, Announcement::Kind::news);
}

TEST_F(AnnouncementCallsTests, RefusalsOfEachCallAreServerFailuresAndMarksNeedOnlyA2xx) {
  feed.add("a1", item(), detail("a1"));
  EXPECT_EQ(readOne("missing").error(), AnnouncementFailure::server(404));
  EXPECT_EQ(markOne("missing").error(), AnnouncementFailure::server(404));
  const JSON boldButton = {{"position", 1}, {"label", "x"}, {"style", "bold"}, {"action", "url"}};
  plane.script("GET", "/v1/me/announcements/a1", Answer::json(200, with(detail("a1"), {{"buttons", JSON::array({boldButton})}})));
  EXPECT_EQ(readOne("a1").error(), AnnouncementFailure::server(200));
  plane.script("GET", "/v1/me/announcements/a1", Answer{200, "", {}, false});
  EXPECT_EQ(readOne("a1").error(), AnnouncementFailure::server(200));

  for (const Answer& answer : {Answer{204, "", {}, false}, Answer{200, "not json at all", {}, false},
                               Answer::json(202, {{"ok", true}})}) {
    plane.script("POST", "/v1/me/announcements/a1/read", answer);
    EXPECT_TRUE(markOne("a1")) << answer.status << " " << answer.body;
    plane.script("POST", "/v1/me/announcements/read", answer);
    EXPECT_TRUE(markAll()) << answer.status << " " << answer.body;
  }
  EXPECT_EQ(feed.isRead("a1"), false) << "every mark above was answered by the script";

  plane.revokeAccessToken(bearer);
  EXPECT_EQ(readFeed().error(), AnnouncementFailure::server(401));
  EXPECT_EQ(readOne("a1").error(), AnnouncementFailure::server(401));
  EXPECT_EQ(markOne("a1").error(), AnnouncementFailure::server(401));
  EXPECT_EQ(markAll().error(), AnnouncementFailure::server(401));
  EXPECT_EQ(readOne("a1").error().copyKey(), VeskStringKey::notifications_error_generic);
}

TEST_F(AnnouncementCallsTests, WhatThePipelineThrowsIsUnreachableSaveAnUnexpectedStatus) {
  const int always = testing::StandInControlPlane::always;
  for (const char* path : {"/v1/me/announcements", "/v1/me/announcements/a1"}) {
    plane.script("GET", path, Answer::error(401, "dpop_skew_exceeded"), always);
  }
  for (const char* path : {"/v1/me/announcements/a1/read", "/v1/me/announcements/read"}) {
    plane.script("POST", path, Answer::error(401, "dpop_skew_exceeded"), always);
  }
  EXPECT_EQ(readFeed().error(), AnnouncementFailure::unreachable()) << "clock skew";
  EXPECT_EQ(readOne("a1").error(), AnnouncementFailure::unreachable());
  EXPECT_EQ(markOne("a1").error(), AnnouncementFailure::unreachable());
  EXPECT_EQ(markAll().error(), AnnouncementFailure::unreachable());

  const struct {
    const char* what;
    std::function<void()> thrower;
    AnnouncementFailure failure;
  } cases[] = {
      {"offline", [] { throw HTTPTransportError(HTTPTransportError::Kind::offline, 7, "no network"); },
       AnnouncementFailure::unreachable()},
      {"timed out", [] { throw HTTPTransportError(HTTPTransportError::Kind::timedOut, 28, "slow"); },
       AnnouncementFailure::unreachable()},
      {"unexpected status", [] { throw ControlPlaneError::unexpectedStatus(500); }, AnnouncementFailure::server(500)},
      {"clock skew", [] { throw ControlPlaneError::clockSkew(30); }, AnnouncementFailure::unreachable()},
  };
  for (const auto& c : cases) {
    const auto transport = std::make_shared<ThrowingTransport>(c.thrower);
    const ControlPlaneClient throwing = rig.clientOver(transport, false);
    EXPECT_EQ(announcements(throwing, bearer, key, "", now()).error(), c.failure) << c.what;
    EXPECT_EQ(announcement(throwing, "a1", bearer, key, "", now()).error(), c.failure) << c.what;
    EXPECT_EQ(markAnnouncementRead(throwing, "a1", bearer, key, "", now()).error(), c.failure) << c.what;
    EXPECT_EQ(markAllAnnouncementsRead(throwing, bearer, key, "", now()).error(), c.failure) << c.what;
    EXPECT_EQ(transport->requests().size(), 4u) << c.what << ": one send each, no retry";
  }

  const MissingKey missing(key);
  const std::size_t sent = plane.requests().size();
  EXPECT_EQ(announcements(client(), bearer, missing, nonce(), now()).error(), AnnouncementFailure::unreachable());
  EXPECT_EQ(announcement(client(), "a1", bearer, missing, nonce(), now()).error(), AnnouncementFailure::unreachable());
  EXPECT_EQ(markAnnouncementRead(client(), "a1", bearer, missing, nonce(), now()).error(),
            AnnouncementFailure::unreachable());
  EXPECT_EQ(markAllAnnouncementsRead(client(), bearer, missing, nonce(), now()).error(),
            AnnouncementFailure::unreachable());
  EXPECT_EQ(plane.requests().size(), sent) << "nothing unsigned is sent";
}

// An id is one path segment whatever it holds: it reaches the stand-in as
// that one announcement, escaped once, and the signature covers the path as
// sent.
TEST_F(AnnouncementCallsTests, AnIdIsEscapedOnceAsOneSegmentAndSignedAsSent) {
  const struct {
    std::string id;
    const char* segment;
  } cases[] = {
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"a b?c", "a%20b%3Fc"},
      {"a/b", "a%2Fb"},
      {"../x", "..%2Fx"},
      {"a;b", "a%3Bb"},
      {"%41", "%2541"},
      {"a#b", "a%23b"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"read", "read"},
      {"an_01.v2~!$&'()*+,-:=@", "an_01.v2~!$&'()*+,-:=@"},
  };
  for (const auto& c : cases) {
    feed.add(c.id, item(), detail(c.id));
    const auto one = readOne(c.id);
    ASSERT_TRUE(one) << c.id << ": " << one.error();
    EXPECT_EQ(one->id, c.id);
    EXPECT_EQ(plane.requests().back().target, "/v1/me/announcements/" + std::string(c.segment)) << c.id;

    ASSERT_TRUE(markOne(c.id)) << c.id;
    EXPECT_EQ(feed.isRead(c.id), true) << c.id;
    EXPECT_EQ(plane.requests().back().target, "/v1/me/announcements/" + std::string(c.segment) + "/read") << c.id;
  }
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "every signature verified";
}

TEST_F(AnnouncementCallsTests, AnEmptyIdNamesNoAnnouncementAndNothingIsSent) {
  EXPECT_EQ(readOne("").error(), AnnouncementFailure::unreachable());
  EXPECT_EQ(markOne("").error(), AnnouncementFailure::unreachable());
  EXPECT_TRUE(plane.requests().empty());
}

TEST(AnnouncementFailureTests, CasesCompareByStatusAndShareOneText) {
  EXPECT_EQ(AnnouncementFailure::server(404), AnnouncementFailure::server(404));
  EXPECT_NE(AnnouncementFailure::server(404), AnnouncementFailure::server(500));
  EXPECT_NE(AnnouncementFailure::unreachable(), AnnouncementFailure::signedOut());
  EXPECT_NE(AnnouncementFailure::server(0), AnnouncementFailure::unreachable());
  for (const AnnouncementFailure& f :
       {AnnouncementFailure::server(401), AnnouncementFailure::unreachable(), AnnouncementFailure::signedOut()}) {
    EXPECT_EQ(f.copyKey(), VeskStringKey::notifications_error_generic) << f;
  }
  EXPECT_STREQ(AnnouncementFailure::server(401).what(), "server(401)");
  EXPECT_EQ(AnnouncementFailure::classify(nullptr), AnnouncementFailure::unreachable());
}

}  // namespace
}  // namespace vesk
