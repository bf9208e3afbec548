#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneRouting.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/FixtureBundle.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk {
namespace {

using platform::Bytes;
using platform::HTTPResponse;
using testing::SoftwareDeviceKey;
using testing::StandInControlPlane;
using Exchange = StandInControlPlane::Exchange;
using Answer = StandInControlPlane::Answer;
using JSON = StandInControlPlane::JSON;

// 2027-01-01T00:00:00Z: inside the server clock's window.
using testing::rigServerUnix;

// Named empties for the optional arguments of signedRequest(), where a bare nullopt would not say
// which one is left out.
const std::optional<std::string> noBearer;
const std::optional<Bytes> noBody;

using testing::Gate;

// The lasting state sits in the rig, so clients built one after another in a test go on with the
// same nonces, clock and request log.
class ControlPlaneClientTests : public ::testing::Test {
 protected:
  ControlPlaneClientTests() {
    rig.registerDevice("device-1", "token-1");
    // A call made with a session, and one signed by the device key alone.
    plane.route("POST", "/v1/session", [](Exchange& x) {
      // When the check returns false it has already written its refusal, so the handler must add
      // nothing.
      if (x.requireSignedSession()) x.answerJSON(200, {{"ok", true}});
    });
    plane.route("GET", "/v1/device", [](Exchange& x) {
      if (x.verifySignature("device-1")) x.answerJSON(200, {{"ok", true}});
    });
  }

  // With false the client gets no nonce store, although the rig's own store still exists and can
  // be checked for having stayed empty.
  ControlPlaneClient client(bool withNonceStore = true) { return rig.clientOver(transport, withNonceStore); }

  // The device clock `seconds` away from the stand-in's.
  void setDeviceOffset(double seconds) { rig.setDeviceOffset(seconds); }

  // The nonce and the seconds are what the caller gives for the first send; a retry may replace
  // either of them.
  HTTPResponse postSession(const ControlPlaneClient& c, std::string_view nonce, std::int64_t unixSeconds) {
    return c.signedRequest("/v1/session", "POST", platform::bytes(R"({"a":1})"), "application/json",
                           std::string("token-1"), key, nonce, unixSeconds);
  }

  // Two bodiless POSTs with a session and no nonce, one to each path, each
  // on a thread of its own at the same time; their answers, once both end.
  std::array<std::optional<HTTPResponse>, 2> postedAtOnce(const ControlPlaneClient& c,
                                                          const char* const (&paths)[2]) {
    std::array<std::optional<HTTPResponse>, 2> answers;
    std::thread calls[2];
    for (int i = 0; i < 2; ++i) {
      // i is captured by value because the loop goes on changing it. Each thread writes only its
      // own slot of answers, so no lock is needed.
      calls[i] = std::thread([&, i] {
        answers[i] = c.signedRequest(paths[i], "POST", noBody, "", std::string("token-1"), key, "", rigServerUnix);
      });
    }
    // The threads refer to this function's locals, so both must have ended before it returns.
    for (std::thread& call : calls) call.join();
    return answers;
  }

  std::string header(std::size_t request, const std::string& name) const {
    return plane.requests().at(request).header(name).value_or("<none>");
  }

  // Must stay the first member: the ones below are references into it, and members are initialised
  // in the order declared.
  testing::SignedInRig rig{rigServerUnix};
  StandInControlPlane& plane = rig.plane;
  SoftwareDeviceKey& key = *rig.keys->key;
  const ControlPlaneOrigin& origin = rig.origin;
  const std::shared_ptr<platform::HTTPTransport>& transport = rig.transport;
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  ServerClock& clock = rig.clock;
};

TEST_F(ControlPlaneClientTests, ASignedRequestIsAcceptedByTheStandInsOwnVerifier) {
  const std::string nonce = plane.issueNonce();
  const HTTPResponse answer = postSession(client(), nonce, clock.unixSeconds());
  EXPECT_EQ(answer.statusCode, 200) << platform::string(answer.body);
  EXPECT_EQ(platform::string(answer.body), R"({"ok":true})");

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/session");
  EXPECT_EQ(header(0, "X-Vesk-Nonce"), nonce);
  EXPECT_EQ(header(0, "X-Vesk-Timestamp"), std::to_string(rigServerUnix));
  EXPECT_EQ(header(0, "X-Vesk-Client"), ControlPlaneClient::bundleClientTag());
  EXPECT_EQ(plane.outstandingNonces(), 0u) << "the nonce was used up";
  // The stand-in's Date taught the clock.
  EXPECT_EQ(clock.offset(), 0.0);
}

// A transport that changes the signed request before it goes out.
class TamperingTransport final : public platform::HTTPTransport {
 public:
  TamperingTransport(std::shared_ptr<platform::HTTPTransport> inner, std::function<void(platform::HTTPRequest&)> change)
      : inner_(std::move(inner)), change_(std::move(change)) {}
  HTTPResponse send(const platform::HTTPRequest& request) override {
    // The request arrives already signed and const. The change is made on a copy, so it happens
    // after signing and the signature no longer covers what is sent.
    platform::HTTPRequest changed = request;
    change_(changed);
    return inner_->send(changed);
  }

 private:
  std::shared_ptr<platform::HTTPTransport> inner_;
  std::function<void(platform::HTTPRequest&)> change_;
};

TEST_F(ControlPlaneClientTests, TheStandInRefusesASignatureThatDoesNotCoverTheRequestAsSent) {
  const struct {
    const char* what;
    std::function<void(platform::HTTPRequest&)> change;
  } cases[] = {
      {"body", [](platform::HTTPRequest& r) { r.body = platform::bytes(R"({"a":2})"); }},
      {"query", [](platform::HTTPRequest& r) { r.url = platform::URL::parse(r.url->absoluteString() + "?x=1"); }},
      {"method", [](platform::HTTPRequest& r) { r.method = "PUT"; }},
      {"timestamp", [](platform::HTTPRequest& r) { r.headers.set("X-Vesk-Timestamp", std::to_string(rigServerUnix + 1)); }},
      {"nonce", [](platform::HTTPRequest& r) { r.headers.set("X-Vesk-Nonce", "another"); }},
      {"signature text", [](platform::HTTPRequest& r) { r.headers.set("X-Vesk-Signature", "@@@"); }},
      {"signature missing", [](platform::HTTPRequest& r) { r.headers.remove("X-Vesk-Signature"); }},
      {"other key", [](platform::HTTPRequest& r) {
         const SoftwareDeviceKey other;
         r = DPoPRequestSigner::sign(r, other, r.headers.value("X-Vesk-Nonce").value_or(""), rigServerUnix,
                                     ControlPlaneOrigin::development("https", testing::originHost));
       }},
  };
  // Routes for the changed method and path, so that only the signature can
  // refuse.
  plane.route("PUT", "/v1/session", [](Exchange& x) {
    if (x.requireSignedSession()) x.answerJSON(200, {{"ok", true}});
  });
  for (const auto& c : cases) {
    const auto tampering = std::make_shared<TamperingTransport>(transport, c.change);
    const ControlPlaneClient tampered(origin, ControlPlanePins(plane.pins()), tampering, nonces, clock);
    // A newly issued nonce for each case keeps a used one from being the reason for the refusal.
    const std::string nonce = plane.issueNonce();
    const HTTPResponse answer = postSession(tampered, nonce, rigServerUnix);
    EXPECT_EQ(answer.statusCode, 401) << c.what;
    EXPECT_EQ(platform::string(answer.body), R"({"error":"invalid_signature"})") << c.what;
  }
}

// The first send carries exactly what the caller gave. The refusal brings a fresh nonce, which
// goes into the store and is taken out again for the second send; its timestamp comes from the
// clock, not from the caller's older seconds.
TEST_F(ControlPlaneClientTests, ARefusedNonceIsResentOnceWithTheFreshNonceAndTheClocksTime) {
  // The caller's seconds are a little behind the clock's, within tolerance.
  const HTTPResponse answer = postSession(client(), "stale", rigServerUnix - 30);
  EXPECT_EQ(answer.statusCode, 200);
  ASSERT_EQ(plane.requests().size(), 2u);
  EXPECT_EQ(header(0, "X-Vesk-Nonce"), "stale");
  EXPECT_EQ(header(0, "X-Vesk-Timestamp"), std::to_string(rigServerUnix - 30));
  EXPECT_NE(header(1, "X-Vesk-Nonce"), "stale");
  EXPECT_EQ(header(1, "X-Vesk-Timestamp"), std::to_string(rigServerUnix));
  EXPECT_FALSE(nonces->hasUsableNonce(Date::now())) << "the retry took the nonce from the store";
}

// The 401 names the nonce as its reason, but with an empty header there is nothing new to sign
// with, so the refusal is returned as it is.
TEST_F(ControlPlaneClientTests, AnEmptyServerNonceHeaderIsNoReasonToResend) {
  plane.script("POST", "/v1/session", Answer{401, R"({"error":"invalid_nonce"})", {{"X-Vesk-Server-Nonce", ""}}});
  const HTTPResponse answer = postSession(client(), "stale", rigServerUnix);
  EXPECT_EQ(answer.statusCode, 401);
  EXPECT_EQ(plane.requests().size(), 1u);
  EXPECT_FALSE(nonces->hasUsableNonce(Date::now()));
}

TEST_F(ControlPlaneClientTests, AServerNonceThatIsNotAShortTokenIsNeitherKeptNorSignedAgain) {
  // Too long, with a space, and with a control character: each alone is enough for the value to be
  // ignored.
  for (const std::string& nonce : {std::string(257, 'n'), std::string("a b"), std::string("a\x01b")}) {
    plane.script("POST", "/v1/session", Answer{401, R"({"error":"invalid_nonce"})", {{"X-Vesk-Server-Nonce", nonce}}});
    // The request log keeps growing over the loop, so each case counts from where the last one
    // ended.
    const std::size_t before = plane.requests().size();
    const HTTPResponse answer = postSession(client(), "stale", rigServerUnix);
    EXPECT_EQ(answer.statusCode, 401);
    EXPECT_EQ(plane.requests().size(), before + 1) << "resent with the refused nonce";
    EXPECT_FALSE(nonces->hasUsableNonce(Date::now()));
  }
}

// The device is 600 seconds slow. The first send is refused for that, its Date moves the clock's
// offset to 600, and the second send is signed with the corrected time. The caller's nonce is
// reused because the skew refusal did not use it up.
TEST_F(ControlPlaneClientTests, ASkewRefusalThatMovesTheClockIsResentWithTheCallersNonce) {
  setDeviceOffset(-600);
  const std::string nonce = plane.issueNonce();
  const HTTPResponse answer = postSession(client(), nonce, clock.unixSeconds());
  EXPECT_EQ(answer.statusCode, 200);
  ASSERT_EQ(plane.requests().size(), 2u);
  EXPECT_EQ(header(0, "X-Vesk-Timestamp"), std::to_string(rigServerUnix - 600));
  EXPECT_EQ(header(1, "X-Vesk-Timestamp"), std::to_string(rigServerUnix));
  EXPECT_EQ(header(1, "X-Vesk-Nonce"), nonce);
  EXPECT_EQ(clock.offset(), 600.0);
}

// The thrown number is the clock's offset, the opposite of the device's error, rounded to whole
// seconds with halves away from zero. A device 2.5 seconds slow gives 3, one 2.5 fast gives -3,
// and one 0.5 fast gives -1.
TEST_F(ControlPlaneClientTests, ASkewRefusalThatTeachesTheClockNothingThrowsAtOnceWithTheRoundedOffset) {
  const struct {
    double deviceOffset;
    std::int64_t expected;
  } cases[] = {{0, 0}, {-2.5, 3}, {2.5, -3}, {-2.4, 2}, {0.5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceOffset);
    setDeviceOffset(c.deviceOffset);
    ServerClock learned(rig.deviceNow(), ServerClock::resolvedBuildDate());
    // The clock learns the right offset beforehand, so the Date of the coming refusal changes
    // nothing and a resend would carry no better time.
    learned.learn(Date::fromUnixSeconds(rigServerUnix));
    const ControlPlaneClient c2(origin, ControlPlanePins(plane.pins()), transport, nonces, learned);
    const std::size_t before = plane.requests().size();
    try {
      postSession(c2, plane.issueNonce(), rigServerUnix - 600);
      ADD_FAILURE() << "no clockSkew";
    } catch (const ControlPlaneError& error) {
      EXPECT_EQ(error, ControlPlaneError::clockSkew(c.expected));
    }
    EXPECT_EQ(plane.requests().size(), before + 1);
  }
}

TEST_F(ControlPlaneClientTests, ASkewRefusalWithADateTheClockCannotBelieveThrowsWithoutAnOffset) {
  // 2020 lies before the clock's window: its Date teaches nothing.
  plane.setNow(1577836800);
  try {
    postSession(client(), plane.issueNonce(), rigServerUnix);
    ADD_FAILURE() << "no clockSkew";
  } catch (const ControlPlaneError& error) {
    // nullopt says that no offset is known, which is different from the known offset of 0 in the
    // test above.
    EXPECT_EQ(error, ControlPlaneError::clockSkew(std::nullopt));
  }
  EXPECT_EQ(plane.requests().size(), 1u);
}

TEST_F(ControlPlaneClientTests, ANonceRefusalThenASkewRefusalThatMovesTheClockThenSuccessTakesThreeSends) {
  // The stand-in runs ten minutes ahead; its first answer, a nonce refusal,
  // carries a Date that shows no difference.
  plane.setNow(rigServerUnix + 600);
  plane.script("POST", "/v1/session",
               Answer{401, R"({"error":"invalid_nonce"})", {{"Date", StandInControlPlane::httpDate(rigServerUnix)}}, true});
  const HTTPResponse answer = postSession(client(), "stale", rigServerUnix);
  EXPECT_EQ(answer.statusCode, 200);
  ASSERT_EQ(plane.requests().size(), 3u);
  const std::string retryNonce = header(1, "X-Vesk-Nonce");
  EXPECT_NE(retryNonce, "stale");
  EXPECT_EQ(header(2, "X-Vesk-Nonce"), retryNonce);
  EXPECT_EQ(header(1, "X-Vesk-Timestamp"), std::to_string(rigServerUnix));
  EXPECT_EQ(header(2, "X-Vesk-Timestamp"), std::to_string(rigServerUnix + 600));
}

// The first answer always refuses the nonce, so the second send is already a retry. If the next
// Date moves the clock by 600, one more send follows; a third answer that moves it again, to 1200,
// gets no fourth send.
TEST_F(ControlPlaneClientTests, ARetriedNonceMetBySkewRefusalsEndsInClockSkew) {
  const struct {
    const char* what;
    // The Dates of the second and third answers.
    std::vector<std::int64_t> dates;
    std::size_t sends;
  } cases[] = {
      {"the second answer moves nothing", {rigServerUnix, rigServerUnix}, 2},
      {"the third answer is refused again", {rigServerUnix + 600, rigServerUnix + 1200}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SignedInRig other{rigServerUnix};
    StandInControlPlane& fresh = other.plane;
    fresh.script("POST", "/v1/session", Answer{401, R"({"error":"invalid_nonce"})", {}, true});
    for (const std::int64_t date : c.dates) {
      fresh.script("POST", "/v1/session",
                   Answer{401, R"({"error":"dpop_skew_exceeded"})", {{"Date", StandInControlPlane::httpDate(date)}}});
    }
    // Starts without an offset and is not the rig's clock, so one case's Dates cannot influence
    // the next.
    ServerClock fresher(rig.deviceNow(), ServerClock::resolvedBuildDate());
    const ControlPlaneClient c2(origin, ControlPlanePins(fresh.pins()), other.transport, nonces, fresher);
    EXPECT_THROW(postSession(c2, "stale", rigServerUnix), ControlPlaneError);
    EXPECT_EQ(fresh.requests().size(), c.sends);
  }
}

TEST_F(ControlPlaneClientTests, OtherRefusalsAreReturnedAfterOneSendWithClockAndNonceStoreFed) {
  const struct {
    int status;
    const char* body;
  } cases[] = {{403, R"({"error":"access_denied"})"}, {404, ""}, {500, R"({"error":"server_error"})"},
               {401, R"({"error":"invalid_token"})"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ServerClock fresh(rig.deviceNow(), ServerClock::resolvedBuildDate());
    const ControlPlaneClient c2(origin, ControlPlanePins(plane.pins()), transport, nonces, fresh);
    Answer answer{c.status, c.body, {{"Date", StandInControlPlane::httpDate(rigServerUnix + 120)}}, c.status != 401};
    plane.script("POST", "/v1/session", answer);
    const std::size_t before = plane.requests().size();
    const HTTPResponse got = postSession(c2, "stale", rigServerUnix);
    EXPECT_EQ(got.statusCode, c.status);
    EXPECT_EQ(platform::string(got.body), c.body);
    EXPECT_EQ(plane.requests().size(), before + 1);
    EXPECT_EQ(fresh.offset(), 120.0);
    // Reading with consume() also empties the store, so a nonce kept in this case cannot pass for
    // one of the next.
    EXPECT_EQ(nonces->consume(Date::now()).has_value(), c.status != 401);
  }
}

TEST_F(ControlPlaneClientTests, ATokenTheStandInNoLongerAcceptsIsReturnedAsA401) {
  plane.revokeAccessToken("token-1");
  // Nonce, time and signature are all good, which leaves the revoked token as the only reason for
  // the 401. The client returns it to the caller without a retry.
  const HTTPResponse answer = postSession(client(), plane.issueNonce(), rigServerUnix);
  EXPECT_EQ(answer.statusCode, 401);
  EXPECT_EQ(platform::string(answer.body), R"({"error":"invalid_token"})");
  EXPECT_EQ(plane.requests().size(), 1u);
}

// With nowhere to keep the nonce, the retry takes it directly from the refusal it answers.
TEST_F(ControlPlaneClientTests, WithoutANonceStoreTheRetryUsesTheHeadersNonce) {
  const HTTPResponse answer = postSession(client(false), "", rigServerUnix);
  EXPECT_EQ(answer.statusCode, 200);
  ASSERT_EQ(plane.requests().size(), 2u);
  EXPECT_EQ(header(0, "X-Vesk-Nonce"), "<none>") << "an empty nonce is sent as an empty header";
  EXPECT_EQ(header(1, "X-Vesk-Nonce").rfind("stand-in-nonce-", 0), 0u);
  EXPECT_FALSE(nonces->hasUsableNonce(Date::now()));
}

TEST_F(ControlPlaneClientTests, ContentTypeAndAuthorizationAreSentOnlyWhenDue) {
  // The fixture registers only GET for this path. verifySignature() asks for no session, so the
  // cases without a bearer can succeed too.
  plane.route("POST", "/v1/device", [](Exchange& x) {
    if (x.verifySignature("device-1")) x.answerJSON(200, {{"ok", true}});
  });
  const struct {
    const char* what;
    const char* method;
    std::optional<Bytes> body;
    std::optional<std::string> bearer;
    const char* contentType;
    const char* authorization;
  } cases[] = {
      {"body and bearer", "POST", platform::bytes("{}"), "token-1", "application/json", "Bearer token-1"},
      {"no body", "GET", noBody, "token-1", "<none>", "Bearer token-1"},
      {"no bearer", "POST", platform::bytes("{}"), noBearer, "application/json", "<none>"},
      {"neither", "GET", noBody, noBearer, "<none>", "<none>"},
  };
  const ControlPlaneClient c = client();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // The content type is passed in every case, also without a body; the client has to leave the
    // header out when there is nothing to describe.
    const HTTPResponse answer = c.signedRequest("/v1/device", test.method, test.body, "application/json", test.bearer,
                                                key, plane.issueNonce(), rigServerUnix);
    EXPECT_EQ(answer.statusCode, 200);
    const std::size_t last = plane.requests().size() - 1;
    EXPECT_EQ(header(last, "Content-Type"), test.contentType);
    EXPECT_EQ(header(last, "Authorization"), test.authorization);
  }
}

// Without its leading slash the path cannot be joined to the origin. The URL is formed first, so
// the device key is never asked to sign.
TEST_F(ControlPlaneClientTests, APathThatFormsNoURLFailsBeforeAnythingIsSigned) {
  try {
    client().signedRequest("v1/session", "GET", noBody, "", noBearer, key, "", rigServerUnix);
    ADD_FAILURE() << "no error";
  } catch (const ControlPlaneOrigin::ValidationError& error) {
    EXPECT_EQ(error, ControlPlaneOrigin::ValidationError::missingURL());
  }
  EXPECT_EQ(key.signCount(), 0);
  EXPECT_TRUE(plane.requests().empty());
}

// The argument is a path and nothing else: "?" and "#" become %3F and %23 instead of starting a
// query or a fragment. A "%" is taken literally and becomes %25, so a path that was already
// encoded would be encoded twice.
TEST_F(ControlPlaneClientTests, EndpointURLEncodesThePathOnTheOrigin) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"/v1/me", "https://api.vesk.test/v1/me"},
      {"/v1/a b?x=1#f", "https://api.vesk.test/v1/a%20b%3Fx=1%23f"},
      {"/v1/caf\xc3\xa9/100%", "https://api.vesk.test/v1/caf%C3%A9/100%25"},
      {"", "https://api.vesk.test"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client().endpointURL(c.path).absoluteString(), c.url) << c.path;
  }
  EXPECT_THROW(client().endpointURL("v1/me"), ControlPlaneOrigin::ValidationError);
}

// A device key that cannot sign.
class BrokenKey final : public DeviceKey {
 public:
  platform::Bytes publicKey() const override { throw std::runtime_error("no key"); }
  platform::Bytes sign(platform::ByteView) const override { throw std::runtime_error("no key"); }
  bool exists() const override { return false; }
};

TEST_F(ControlPlaneClientTests, ASigningFailureSendsNothing) {
  // Signing can fail in the key itself or earlier, when a method with a non-ASCII letter has no
  // canonical form. In both cases the exception reaches the caller and no unsigned request goes
  // out.
  const BrokenKey broken;
  EXPECT_THROW(client().signedRequest("/v1/device", "GET", noBody, "", noBearer, broken, "", rigServerUnix),
               std::runtime_error);
  EXPECT_THROW(client().signedRequest("/v1/device", "G\xc3\x89T", noBody, "", noBearer, key, "", rigServerUnix),
               DPoP::CanonicalizationError);
  EXPECT_TRUE(plane.requests().empty());
}

// A line break inside the bearer would end the Authorization header and start another one. The
// transport refuses the request as a whole instead of cutting the value.
TEST_F(ControlPlaneClientTests, HeaderValuesWithLineBreaksAreRefusedByTheTransport) {
  try {
    client().signedRequest("/v1/device", "GET", noBody, "", std::string("token-1\r\nX-Injected: 1"), key, "",
                           rigServerUnix);
    ADD_FAILURE() << "sent";
  } catch (const platform::HTTPTransportError& error) {
    EXPECT_EQ(error.kind(), platform::HTTPTransportError::Kind::invalidRequest);
  }
  EXPECT_TRUE(plane.requests().empty());
}

TEST_F(ControlPlaneClientTests, TheClientTagIsTheBundlesShortVersionOrZero) {
  using platform::PropertyListValue;
  // Only text counts as a version. A number under the right key falls back to "0", just like a
  // missing key or a missing Info.plist, so the tag always has a version part.
  const struct {
    const char* what;
    std::optional<PropertyListValue::Dictionary> info;
    const char* tag;
  } cases[] = {
      {"a version", PropertyListValue::Dictionary{{"CFBundleShortVersionString", "2.3.4"}}, "ios/2.3.4"},
      {"no version", PropertyListValue::Dictionary{{"CFBundleIdentifier", "app.vesk"}}, "ios/0"},
      {"a number", PropertyListValue::Dictionary{{"CFBundleShortVersionString", 5}}, "ios/0"},
      {"no Info.plist", std::nullopt, "ios/0"},
  };
  for (const auto& c : cases) {
    const testing::FixtureBundle bundle(c.info);
    EXPECT_EQ(ControlPlaneClient::bundleClientTag(*bundle.open()), c.tag) << c.what;
  }
  EXPECT_EQ(ControlPlaneClient::iOSClientTag("7"), "ios/7");
}

TEST(ControlPlaneRoutingTests, AnEngagedKillSwitchSendsTheControlPlaneDirectElseThroughTheTunnel) {
  EXPECT_EQ(requiredControlPlaneRouting(true), ControlPlaneRouting::direct);
  EXPECT_EQ(requiredControlPlaneRouting(false), ControlPlaneRouting::throughTunnel);
  EXPECT_NE(ControlPlaneRouting::direct, ControlPlaneRouting::throughTunnel);
  // The order of the two values is pinned as well, so swapping the enumerators fails here.
  EXPECT_LT(static_cast<int>(ControlPlaneRouting::direct), static_cast<int>(ControlPlaneRouting::throughTunnel));
  // Three entries go in, but the function's answer for true equals direct, so equal values must
  // hash alike and leave two.
  EXPECT_EQ((std::unordered_set<ControlPlaneRouting>{ControlPlaneRouting::direct, ControlPlaneRouting::throughTunnel,
                                                     requiredControlPlaneRouting(true)}
                 .size()),
            2u);
}

// The word counts only as the text of a top-level "error" member, in exactly this letter case. A
// body that is no JSON, or JSON of another shape, gives false and does not throw.
TEST_F(ControlPlaneClientTests, IsSkewRejectionReadsOnlyTheSkewWordOfAnErrorBody) {
  const struct {
    const char* body;
    bool skew;
  } cases[] = {
      {R"({"error":"dpop_skew_exceeded"})", true},
      {R"({"detail":"late","error":"dpop_skew_exceeded"})", true},
      {R"({"error":"invalid_nonce"})", false},
      {R"({"error":"DPOP_SKEW_EXCEEDED"})", false},
      {R"({"error":null})", false},
      {R"({"error":["dpop_skew_exceeded"]})", false},
      {R"("dpop_skew_exceeded")", false},
      {"", false},
      {"dpop_skew_exceeded", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlPlaneClient::isSkewRejection(platform::bytes(c.body)), c.skew) << c.body;
  }
}

TEST_F(ControlPlaneClientTests, CaptureServerNonceKeepsANonEmptyNonceWhereThereIsAStore) {
  const struct {
    std::optional<std::string> header;
    bool withStore;
    std::optional<std::string> captured;
    bool stored;
  } cases[] = {
      {"n1", true, "n1", true},
      {"n1", false, "n1", false},
      {"", true, std::nullopt, false},
      {std::nullopt, true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    HTTPResponse response;
    response.statusCode = 200;
    // Set in lower case on purpose: header names match in any letter case, and the client has to
    // find it all the same.
    if (c.header) response.headers.set("x-vesk-server-nonce", *c.header);
    EXPECT_EQ(client(c.withStore).captureServerNonce(response), c.captured);
    // Without a store the nonce is still returned to the caller, only not kept. consume() leaves
    // the store empty for the next case.
    EXPECT_EQ(nonces->consume(Date::now()), c.stored ? c.captured : std::nullopt);
  }
}

TEST_F(ControlPlaneClientTests, TwoCallsRefusedForTheNonceEachRetryWithANonceOfTheirOwn) {
  // Both first sends reach the stand-in before either is answered; the first
  // call's refusal goes out at once, the second call's only once the first
  // call's retry has arrived.
  Gate firstArrived, secondArrived, firstRetried;
  plane.route("POST", "/v1/(first|second)", [&](Exchange& x) {
    const bool isFirstCall = x.request.matches[1] == "first";
    // Both calls start without a nonce, so a request that carries one must be a retry.
    const bool isRetry = x.header("X-Vesk-Nonce").has_value();
    if (!isRetry) {
      (isFirstCall ? firstArrived : secondArrived).open();
      // Each first send opens its own gate before it waits for the other's; waiting first would
      // leave both stuck. A wait that fails answers 500, which shows up in the status checks
      // below.
      if (!(isFirstCall ? secondArrived : firstArrived).wait()) return x.answerError(500, "gate");
      if (!isFirstCall && !firstRetried.wait()) return x.answerError(500, "gate");
    } else if (isFirstCall) {
      firstRetried.open();
    }
    if (x.requireSignedSession()) x.answerJSON(200, {{"call", x.request.matches[1]}});
  });

  const char* const paths[2] = {"/v1/first", "/v1/second"};
  const std::array<std::optional<HTTPResponse>, 2> answers = postedAtOnce(client(), paths);

  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(answers[i]);
    EXPECT_EQ(answers[i]->statusCode, 200) << paths[i] << platform::string(answers[i]->body);
  }
  // Each retry carries a nonce of its own, and each is used once.
  std::map<std::string, std::string> retryNonceOf;
  for (const auto& request : plane.requests()) {
    // First sends have no nonce and are skipped, so the map holds one entry for each call's retry.
    if (const auto nonce = request.header("X-Vesk-Nonce")) retryNonceOf[request.target] = *nonce;
  }
  ASSERT_EQ(retryNonceOf.size(), 2u);
  EXPECT_NE(retryNonceOf["/v1/first"], retryNonceOf["/v1/second"]);
  // Two calls with two sends each; a retry refused for its nonce would have made a fifth.
  EXPECT_EQ(plane.requests().size(), 4u);
  EXPECT_EQ(plane.outstandingNonces(), 0u);
  EXPECT_FALSE(nonces->hasUsableNonce(Date::now()));
}

// Two calls refused for the nonce in the same moment, again and again, so
// that their answers are fed and their retries chosen side by side in every
// order the threads take, while a third call takes the store's nonce for its
// first send: each retry signs with the nonce of its own refusal, none is
// refused twice, the third call never takes a refusal's nonce, and no nonce
// is left in the store. Free-running, for the ThreadSanitizer build; the
// orders that matter are forced one by one in SignedInCallTests.
TEST_F(ControlPlaneClientTests, TwoCallsRefusedAtOnceNeverRetryWithTheSameNonce) {
  std::mutex mutex;
  std::condition_variable changed;
  int firstSends = 0;  // first sends of the round that have arrived
  plane.route("POST", "/v1/(left|right)", [&](Exchange& x) {
    if (!x.header("X-Vesk-Nonce")) {
      // Both first sends are refused together, once both are in.
      std::unique_lock lock(mutex);
      // Gives the total that must have arrived before this pair goes on. In the first round
      // arrivals 0 and 1 both wait for 2, in the next one arrivals 2 and 3 wait for 4, so the
      // counter never needs a reset.
      const int bothIn = ((firstSends++) / 2 + 1) * 2;
      changed.notify_all();
      // The predicate covers a partner that arrived and notified before this wait began. After ten
      // seconds the handler goes on regardless, so a lost call cannot hang the test. The lock ends
      // with this block, which leaves the check below free to run side by side.
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstSends >= bothIn; });
    }
    if (x.requireSignedSession()) x.answerJSON(200, {{"call", x.request.matches[1]}});
  });
  // A path of its own, so that the third call does not count as one of the pair.
  plane.route("POST", "/v1/taker", [](Exchange& x) {
    if (x.requireSignedSession()) x.answerJSON(200, {{"call", "taker"}});
  });

  const ControlPlaneClient c = client();
  constexpr int rounds = 100;
  for (int round = 0; round < rounds; ++round) {
    std::optional<HTTPResponse> taken;
    std::thread taker([&] {
      // Takes from the store before the call, as a caller would. When nothing is there, the empty
      // nonce gets the first send refused.
      const std::string nonce = nonces->consume(Date::now()).value_or("");
      taken = c.signedRequest("/v1/taker", "POST", noBody, "", std::string("token-1"), key, nonce, rigServerUnix);
    });
    const char* const paths[2] = {"/v1/left", "/v1/right"};
    const std::array<std::optional<HTTPResponse>, 2> answers = postedAtOnce(c, paths);
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program.
    taker.join();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(answers[i]);
      ASSERT_EQ(answers[i]->statusCode, 200) << "round " << round << " " << paths[i] << " "
                                             << platform::string(answers[i]->body);
    }
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->statusCode, 200) << "round " << round << " " << platform::string(taken->body);
    ASSERT_FALSE(nonces->hasUsableNonce(Date::now())) << "round " << round;
  }
  // Each call is refused once for want of a nonce and then accepted.
  EXPECT_EQ(plane.requests().size(), 6u * rounds);
  // Each nonce handed out with a refusal was used by a retry, so none is left open.
  EXPECT_EQ(plane.outstandingNonces(), 0u);
}

// A 3 MiB attachment must not be copied by the pipeline: the bytes a caller
// moves in are the very bytes the transport is handed, on the send that a
// nonce refusal repeats too.
TEST_F(ControlPlaneClientTests, ABodyMovedInIsSentWithoutACopyOnEverySend) {
  // Formed once here, because both cases below pass a ready URL and not a path.
  const platform::URL url = client().endpointURL("/v1/upload");
  // The body is handed over by value and moved on at each step; a copy at any of them would show
  // as a different address.
  const struct {
    const char* what;
    std::function<HTTPResponse(const ControlPlaneClient&, Bytes)> send;
  } cases[] = {
      {"the client's pipeline",
       [&](const ControlPlaneClient& c, Bytes body) {
         return c.signedRequest(url, "POST", std::move(body), "application/octet-stream", std::string("token-1"),
                                key, "stale", rigServerUnix);
       }},
      {"a call's written body",
       [&](const ControlPlaneClient& c, Bytes body) {
         return ControlPlaneCall::signedSend(c, url, "POST", std::move(body), "application/octet-stream",
                                             ControlPlaneCredentials{std::string("token-1"), key, "stale",
                                                                     rigServerUnix});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto scripted = std::make_shared<testing::ScriptedTransport>();
    std::vector<const std::uint8_t*> sent;
    // Makes one scripted answer. Besides replying, it notes the address of the body it was given,
    // which is how a copy is noticed.
    const auto answer = [&sent](int status, std::optional<std::string> serverNonce) {
      return [&sent, status, serverNonce](const platform::HTTPRequest& request) {
        sent.push_back(request.body ? request.body->data() : nullptr);
        HTTPResponse response;
        response.statusCode = status;
        if (serverNonce) response.headers.set("X-Vesk-Server-Nonce", *serverNonce);
        return response;
      };
    };
    // The answers are used in this order: a refusal that offers a nonce, then a success for the
    // retry.
    scripted->on("/v1/upload", answer(401, "fresh-nonce"));
    scripted->on("/v1/upload", answer(204, std::nullopt));

    Bytes body(64 * 1024, 0x5a);
    // Read before the move, since afterwards body no longer owns the buffer. Moving a vector into
    // a new one keeps its storage, so the address stays the same unless someone copies.
    const std::uint8_t* const data = body.data();
    EXPECT_EQ(c.send(rig.clientOver(scripted), std::move(body)).statusCode, 204);
    EXPECT_EQ(sent, (std::vector<const std::uint8_t*>{data, data}));
    // The retry's signature replaced the first one's in the same request.
    const auto requests = scripted->requests();
    // Asserted, not just expected, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers.value("X-Vesk-Nonce"), "fresh-nonce");
    EXPECT_EQ(requests[1].headers.fields().size(), requests[0].headers.fields().size());
  }
}

}  // namespace
}  // namespace vesk
