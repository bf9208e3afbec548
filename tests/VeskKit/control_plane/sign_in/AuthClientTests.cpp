#include "VeskKit/control_plane/sign_in/AuthClient.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"
#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk {

void PrintTo(const AuthTransportError& error, std::ostream* out) { *out << error.what(); }

namespace {

using platform::HTTPTransportError;
using testing::ScriptedTransport;
using testing::SoftwareDeviceKey;
using testing::StandInControlPlane;
using testing::StandInSignIn;

// 2027-01-01T00:00:00Z: inside the server clock's window.
constexpr std::int64_t deviceUnix = 1798761600;

const std::string emailStartBody = R"({"request_id":"r1","expires_at":"2027-01-01T00:10:00Z"})";

std::string path(std::string_view p) { return std::string(p); }

// The answer of `call` as an AuthTransportError, or a test failure.
template <class Call>
AuthTransportError refusal(Call call) {
  try {
    call();
  } catch (const AuthTransportError& error) {
    return error;
  }
  ADD_FAILURE() << "no AuthTransportError";
  return AuthTransportError(0, std::nullopt, std::nullopt);
}

class AuthClientRules : public ::testing::Test {
 protected:
  AuthClient client() { return AuthClient(origin, transport, clock); }

  // A "Date" header 100 s ahead of the device.
  static std::pair<std::string, std::string> dateAhead() {
    return {"Date", StandInControlPlane::httpDate(deviceUnix + 100)};
  }

  ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", "api.vesk.test");
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  ServerClock clock{[] { return Date::fromUnixSeconds(deviceUnix); }, ServerClock::resolvedBuildDate()};
};

TEST_F(AuthClientRules, OnlyTwoHundredsPassAndEveryAnswerTeachesTheClockFirst) {
  const struct {
    int status;
    bool passes;
  } cases[] = {{200, true}, {299, true}, {199, false}, {300, false}, {304, false}, {400, false}, {503, false}};
  for (const auto& c : cases) {
    ServerClock fresh([] { return Date::fromUnixSeconds(deviceUnix); }, ServerClock::resolvedBuildDate());
    const AuthClient subject(origin, transport, fresh);
    transport->answer(path(AuthClient::Path::emailStart), c.status, emailStartBody, {dateAhead()});
    if (c.passes) {
      EXPECT_EQ(subject.emailStart("a@b.c").requestID, "r1") << c.status;
    } else {
      EXPECT_EQ(refusal([&] { subject.emailStart("a@b.c"); }).status(), c.status);
    }
    EXPECT_EQ(fresh.offset(), 100.0) << c.status;
  }
}

TEST_F(AuthClientRules, ARefusalCarriesTheErrorWordAndAnAcceptableNonceAsReceived) {
  const struct {
    const char* body;
    std::optional<std::string> code;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> nonce;
  } cases[] = {
      {"", std::nullopt, {}, std::nullopt},
      {"<html>busy</html>", std::nullopt, {}, std::nullopt},
      {R"({"error":5})", std::nullopt, {}, std::nullopt},
      {R"({"message":"x"})", std::nullopt, {}, std::nullopt},
      {R"({"error":"invalid_email","detail":1})", "invalid_email", {}, std::nullopt},
      {R"({"error":"x"})", "x", {{"X-Vesk-Server-Nonce", "n-1"}}, "n-1"},
      {R"({"error":"x"})", "x", {{"x-vesk-server-nonce", ""}}, std::nullopt},
      {R"({"error":"x"})", "x", {{"X-Vesk-Server-Nonce", "two words"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    transport->answer(path(AuthClient::Path::emailVerify), 401, c.body, c.headers);
    EXPECT_EQ(refusal([&] { client().emailVerify("r1", "123"); }), AuthTransportError(401, c.code, c.nonce))
        << c.body;
  }
}

TEST_F(AuthClientRules, AnAnswerThatDoesNotDecodeThrowsTheDecoderErrorAfterTheClockLearned) {
  transport->answer(path(AuthClient::Path::startPairing), 200, R"({"nonce":"n","expires_at":"2027-01-01T00:10:00Z"})",
                    {dateAhead()});
  const StartPairingRequest request("02ab", "ios", "1.0", "cn", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt);
  EXPECT_THROW(client().startPairing(request), platform::json::DecodingError);
  EXPECT_EQ(clock.offset(), 100.0);
}

TEST_F(AuthClientRules, ATransportFailureIsRethrownAndTheClockStaysUntaught) {
  transport->fail(path(AuthClient::Path::social), HTTPTransportError::Kind::offline);
  try {
    client().social({"apple", "token", "nonce"});
    FAIL() << "no error";
  } catch (const HTTPTransportError& error) {
    EXPECT_EQ(error.kind(), HTTPTransportError::Kind::offline);
  }
  EXPECT_EQ(clock.offset(), std::nullopt);
}

TEST_F(AuthClientRules, EveryJSONCallPostsItsBodyWithTheClientTag) {
  const std::string verification = R"({"verification_token":"v","expires_at":"2027-01-01T00:10:00Z"})";
  const struct {
    std::string_view path;
    std::string answer;
    std::function<void(const AuthClient&)> call;
    std::string body;
  } cases[] = {
      {AuthClient::Path::emailStart, emailStartBody, [](const AuthClient& c) { c.emailStart("a@b.c"); },
       R"({"email":"a@b.c"})"},
      {AuthClient::Path::emailVerify, verification, [](const AuthClient& c) { c.emailVerify("r1", "0042"); },
       R"({"request_id":"r1","code":"0042"})"},
      {AuthClient::Path::social, verification, [](const AuthClient& c) { c.social({"google", "id", "n"}); },
       R"({"provider":"google","id_token":"id","nonce":"n"})"},
      {AuthClient::Path::telegramWidget, verification,
       [](const AuthClient& c) {
         TelegramWidgetRequest request;
         request.id = 7;
         request.authDate = 9;
         request.hash = "h";
         c.telegramWidget(request);
       },
       R"({"id":7,"auth_date":9,"hash":"h"})"},
      {AuthClient::Path::pairWithToken, R"({"user_id":"u","device_id":"d","nonce":"n","paired_at":"2027-01-01T00:00:00Z"})",
       [](const AuthClient& c) { c.pairWithToken({"v", "P1", std::nullopt, std::nullopt}); },
       R"({"verification_token":"v","pairing_code":"P1"})"},
  };
  for (const auto& c : cases) {
    transport->answer(path(c.path), 200, c.answer);
    c.call(client());
    const platform::HTTPRequest sent = transport->requests().back();
    EXPECT_EQ(sent.url->absoluteString(), "https://api.vesk.test" + std::string(c.path));
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.timeout, std::chrono::seconds(60));
    EXPECT_EQ(sent.headers.value("Content-Type"), "application/json");
    EXPECT_EQ(sent.headers.value("X-Vesk-Client"), ControlPlaneClient::bundleClientTag());
    EXPECT_EQ(sent.headers.value("Authorization"), std::nullopt);
    EXPECT_EQ(platform::string(*sent.body), c.body) << c.path;
  }
}

TEST_F(AuthClientRules, TheLongPollReturnsEveryStatusWithItsBodyAndAPlausibleServerDate) {
  const struct {
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<Date> serverDate;
  } cases[] = {
      {200, {{"Date", StandInControlPlane::httpDate(deviceUnix + 5)}}, Date::fromUnixSeconds(deviceUnix + 5)},
      {408, {}, std::nullopt},
      {410, {{"Date", "yesterday"}}, std::nullopt},
      // Before the kit's build date: outside the clock's window.
      {404, {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}, std::nullopt},
      {503, {{"Date", StandInControlPlane::httpDate(ServerClock::fallbackBuildDateUnix)}},
       Date::fromUnixSeconds(ServerClock::fallbackBuildDateUnix)},
  };
  for (const auto& c : cases) {
    transport->answer(path(AuthClient::Path::waitForPairing), c.status, R"({"error":"x"})", c.headers);
    const AuthClient::PairingPoll poll = client().waitForPairing("n1");
    EXPECT_EQ(poll.status, c.status);
    EXPECT_EQ(platform::string(poll.body), R"({"error":"x"})");
    EXPECT_EQ(poll.serverDate, c.serverDate) << c.status;
  }
}

TEST_F(AuthClientRules, TheLongPollAsksWithItsOwnTimeoutAndAnEncodedNonce) {
  transport->answer(path(AuthClient::Path::waitForPairing), 408, "");
  client().waitForPairing("a+b/c&d=e f");
  const platform::HTTPRequest sent = transport->requests().back();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url->path(), "/v1/auth/wait-for-pairing");
  EXPECT_EQ(sent.url->query(), "nonce=a+b/c%26d%3De%20f");
  EXPECT_EQ(sent.timeout, std::chrono::seconds(600));
  EXPECT_EQ(sent.headers.value("X-Vesk-Client"), ControlPlaneClient::bundleClientTag());
  EXPECT_EQ(sent.headers.value("Content-Type"), std::nullopt);
  EXPECT_EQ(sent.body, std::nullopt);
}

class ThrowingKey final : public DeviceKey {
 public:
  platform::Bytes publicKey() const override { throw std::runtime_error("no key"); }
  platform::Bytes sign(platform::ByteView) const override { throw std::runtime_error("no key"); }
  bool exists() const override { return false; }
};

TEST_F(AuthClientRules, NothingIsSentWhenTheURLOrTheSignatureCannotBeMade) {
  const AuthClient hostless(ControlPlaneOrigin::development("https", ""), transport, clock);
  const SoftwareDeviceKey key;
  const std::function<void()> calls[] = {
      [&] { hostless.emailStart("a@b.c"); },
      [&] { hostless.waitForPairing("n"); },
      [&] { hostless.refresh("r", key, "n", 1); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const ControlPlaneOrigin::ValidationError& error) {
      EXPECT_EQ(error, ControlPlaneOrigin::ValidationError::missingURL());
    }
  }
  EXPECT_THROW(client().refresh("r", ThrowingKey(), "n", 1), std::runtime_error);
  EXPECT_TRUE(transport->requests().empty());
  EXPECT_EQ(key.signCount(), 0);
}

// Through the real pinned transport to the stand-in.
class AuthClientOnTheWire : public ::testing::Test {
 protected:
  AuthClientOnTheWire() { rig.setDeviceOffset(-30); }

  testing::SignedInRig rig{deviceUnix};
  StandInControlPlane& plane = rig.plane;
  StandInSignIn& signIn = rig.signIn;
  ServerClock& clock = rig.clock;
  AuthClient client{rig.origin, rig.transport, rig.clock};
  SoftwareDeviceKey& key = *rig.keys->key;
};

TEST_F(AuthClientOnTheWire, ADeviceSignsInAndRefreshesWithTheClientAlone) {
  const EmailStartResponse started = client.emailStart("someone@vesk.test");
  const EmailVerifyResponse verified = client.emailVerify(started.requestID, StandInSignIn::code);
  EXPECT_EQ(clock.offset(), 30.0) << "the stand-in's Date taught the clock";

  const std::string publicKeyHex = DeviceIdentity::wireHex(key.publicKey());
  const std::string clientNonce = DeviceIdentity::makeClientNonce();
  const StartPairingResponse pairing = client.startPairing(StartPairingRequest(
      publicKeyHex, "ios", "1.0", clientNonce, "unknown", verified.verificationToken,
      DeviceIdentity::pairingPossessionProofHex(key, publicKeyHex, "ecdsa-p256", clientNonce), "install-1"));
  EXPECT_EQ(client.waitForPairing(pairing.nonce).status, 408) << "not approved yet";
  client.pairWithToken({verified.verificationToken, pairing.pairingCode, "Desk", std::nullopt});

  const AuthClient::PairingPoll poll = client.waitForPairing(pairing.nonce);
  ASSERT_EQ(poll.status, 200) << platform::string(poll.body);
  EXPECT_EQ(poll.serverDate, Date::fromUnixSeconds(deviceUnix));
  const VerifiedPairing session(SignedPairingEnvelope::fromJSON(platform::string(poll.body)), clientNonce,
                                publicKeyHex, signIn.pairingKeyHex(), Date::fromUnixSeconds(deviceUnix),
                                poll.serverDate);

  // The refresh is judged by the stand-in's own signature check, signed with
  // the nonce the pairing handed out.
  const RefreshResponse refreshed = client.refresh(session.envelope().refreshToken, key,
                                                   session.envelope().dpopNonce, clock.unixSeconds());
  EXPECT_NE(refreshed.refreshToken, session.envelope().refreshToken);
  const auto sent = plane.requests().back();
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(sent.header("X-Vesk-Nonce"), session.envelope().dpopNonce);
  EXPECT_EQ(plane.outstandingNonces(), 1u) << "only the refresh answer's nonce is left";
}

TEST_F(AuthClientOnTheWire, ARefreshSendsTheStaleNonceAndSecondsItWasGiven) {
  plane.registerDevice("device-9", key.publicKey());
  plane.route("POST", "/v1/auth/refresh", [](StandInControlPlane::Exchange& x) { x.verifySignature("device-9"); });
  const AuthTransportError error = refusal([&] { client.refresh("r", key, "used-nonce", 1000); });
  EXPECT_EQ(error.status(), 401);
  EXPECT_EQ(error.code(), std::string(StandInControlPlane::invalidNonce));
  ASSERT_TRUE(error.recoveryNonce());
  EXPECT_FALSE(error.recoveryNonce()->empty());
  const auto sent = plane.requests().back();
  EXPECT_EQ(sent.header("X-Vesk-Nonce"), "used-nonce");
  EXPECT_EQ(sent.header("X-Vesk-Timestamp"), "1000");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
}

TEST_F(AuthClientOnTheWire, RefusalsAndTheLongPollTravelAsTheirStatus) {
  EXPECT_EQ(refusal([&] { client.emailStart("not-an-address"); }),
            AuthTransportError(400, std::string("invalid_email"), std::nullopt));
  StandInControlPlane::Answer limited = StandInControlPlane::Answer::error(429, "slow_down");
  limited.headers.push_back({"X-Vesk-Server-Nonce", "fresh-1"});
  plane.script("POST", "/v1/auth/social", limited);
  EXPECT_EQ(refusal([&] { client.social({"apple", "t", "n"}); }),
            AuthTransportError(429, std::string("slow_down"), std::string("fresh-1")));
  // A server nonce that is not a short token is no nonce to recover with.
  limited.headers.back().second = std::string(300, 'n');
  plane.script("POST", "/v1/auth/social", limited);
  EXPECT_EQ(refusal([&] { client.social({"apple", "t", "n"}); }),
            AuthTransportError(429, std::string("slow_down"), std::nullopt));

  plane.script("GET", "/v1/auth/wait-for-pairing", StandInControlPlane::Answer::error(410, "expired"));
  const AuthClient::PairingPoll poll = client.waitForPairing("a/b+c&d=e");
  EXPECT_EQ(poll.status, 410);
  EXPECT_EQ(platform::string(poll.body), R"({"error":"expired"})");
  const auto sent = plane.requests().back();
  EXPECT_EQ(sent.target, "/v1/auth/wait-for-pairing?nonce=a/b+c%26d%3De");
  EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
  EXPECT_TRUE(sent.header("X-Vesk-Client"));
}

}  // namespace
}  // namespace vesk
