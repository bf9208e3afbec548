#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"
#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/net/HTTPTransportError.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/TaskRunner.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk {

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type. It
// therefore has to stand in vesk itself: inside the unnamed namespace below it would not be found,
// and a failed comparison would not print the description.
void PrintTo(const SignInOutcome& outcome, std::ostream* out) { *out << outcome.description(); }
void PrintTo(const RequestCodeOutcome& outcome, std::ostream* out) { *out << outcome.description(); }

namespace {

using testing::CountingSessionStore;
using testing::Gate;
using testing::MemorySessionStore;
using testing::ScriptedTransport;
using testing::SoftwareKeyProvider;
using testing::StandInControlPlane;
using testing::StandInSignIn;
using testing::TaskRunner;
using Answer = StandInControlPlane::Answer;

// Owning strings made from the client's own path constants, so a changed route moves the scripted
// answers and the request counts along with it.
const std::string verifyPath(AuthClient::Path::emailVerify);
const std::string pairingStartPath(AuthClient::Path::startPairing);
const std::string pairPath(AuthClient::Path::pairWithToken);
const std::string pairingWaitPath(AuthClient::Path::waitForPairing);
const std::string emailPath(AuthClient::Path::emailStart);
const std::string socialPath(AuthClient::Path::social);
const std::string telegramPath(AuthClient::Path::telegramWidget);

// The expected outcome for a refusal that has no meaning of its own: the status is kept, with the
// server's error word if it sent one. server(500) expects no word at all, which is not equal to
// server(500, "boom").
SignInOutcome server(std::int64_t status, std::optional<std::string> code = std::nullopt) {
  return SignInOutcome::failed(SignInFailure::server(status, std::move(code)));
}

TelegramWidgetRequest telegram(std::string hash) {
  TelegramWidgetRequest request;
  request.id = 42;
  request.authDate = 1700000000;
  request.hash = std::move(hash);
  return request;
}

// Through the real pinned transport to the stand-in and its sign-in routes.
class CoordinatorOnTheWire : public ::testing::Test {
 protected:
  // Returns a prvalue, so the coordinator is built in place at the caller and needs no move. Each
  // coordinator made here shares the fixture's session store, nonces and keys with the others.
  SignInCoordinator make(std::string deviceLabel = "Desk") {
    return SignInCoordinator(AuthClient(origin, transport, clock), sessions, nonces, keys, signIn.pairingKeyHex(),
                             "1.2.3", "ios", std::move(deviceLabel), "install-1");
  }

  std::size_t sent(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : plane.requests()) n += request.path == path ? 1 : 0;
    return n;
  }

  std::unique_ptr<SignInCoordinator> makeOwned() {
    return std::make_unique<SignInCoordinator>(AuthClient(origin, transport, clock), sessions, nonces, keys,
                                               signIn.pairingKeyHex(), "1.2.3", "ios", "Desk", "install-1");
  }

  // A pending code request, as the user has it after asking for a code.
  void requestCode() {
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void, and a
    // failure here leaves only the helper and not the calling test.
    ASSERT_EQ(runner.run(coordinator.requestCode("someone@vesk.test")).kind(), RequestCodeOutcome::Kind::sent);
  }

  // Both clocks read the real time: the cases measure expiries from Date::now().
  testing::SignedInRig rig{std::nullopt};
  // Short names bound to the rig's members. The rig has to stay declared above them, since members
  // are initialised in the order of their declaration.
  StandInControlPlane& plane = rig.plane;
  StandInSignIn& signIn = rig.signIn;
  const ControlPlaneOrigin& origin = rig.origin;
  const std::shared_ptr<platform::HTTPTransport>& transport = rig.transport;
  ServerClock& clock = rig.clock;
  const std::shared_ptr<CountingSessionStore>& sessions = rig.store;
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const std::shared_ptr<SoftwareKeyProvider>& keys = rig.keys;
  // The initialiser calls make(), which reads the members above. Moving this line over one of them
  // would build the coordinator from references not yet bound.
  SignInCoordinator coordinator = make();
  // The fixture's own, declared after the coordinator: it is gone, with
  // every task of its that might still reach the coordinator, first.
  TaskRunner runner;
};

// The full email flow with nothing scripted: ask for a code, submit it, and end with a session
// that is both returned and stored, no pending code, and a server nonce ready for the next signed
// request.
TEST_F(CoordinatorOnTheWire, AnEmailCodeSignsTheDeviceIn) {
  const RequestCodeOutcome requested = runner.run(coordinator.requestCode("someone@vesk.test"));
  ASSERT_EQ(requested.kind(), RequestCodeOutcome::Kind::sent);
  // expiresAt() is optional and is dereferenced here, which the ASSERT on the `sent` kind just
  // above makes sound.
  EXPECT_GT(*requested.expiresAt(), Date::now());
  EXPECT_TRUE(coordinator.hasPendingCode());
  EXPECT_EQ(coordinator.attemptsRemaining(), 5);

  const SignInOutcome outcome = runner.run(coordinator.submitCode(StandInSignIn::code));
  ASSERT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn) << outcome.description();
  EXPECT_EQ(sessions->load(), outcome.session());
  EXPECT_EQ(outcome.session()->userID, StandInSignIn::userID);
  EXPECT_FALSE(coordinator.hasPendingCode());
  EXPECT_TRUE(nonces->hasUsableNonce(Date::now())) << "the envelope's server nonce";

  // What start-pairing and pair-with-token carried.
  const auto requests = plane.requests();
  // The log is in sending order: 0 asks for the code, 1 verifies it, 2 starts the pairing and 3
  // pairs with the token. A request added earlier in the flow would shift these indexes.
  const auto start = nlohmann::json::parse(requests.at(2).body);
  EXPECT_EQ(start["platform"], "ios");
  EXPECT_EQ(start["app_version"], "1.2.3");
  EXPECT_EQ(start["device_storage_tier"], "unknown");
  EXPECT_EQ(start["install_id"], "install-1");
  EXPECT_EQ(start["device_public_key_alg"], "ecdsa-p256");
  const auto pair = nlohmann::json::parse(requests.at(3).body);
  EXPECT_EQ(pair["device_label"], "Desk");
  EXPECT_FALSE(pair.contains("device_class"));
}

// An empty label has to leave the key out of the body rather than send an empty string, so the
// check searches the raw body for the key's name.
TEST_F(CoordinatorOnTheWire, AnEmptyDeviceLabelIsLeftOut) {
  SignInCoordinator unlabelled = make("");
  ASSERT_EQ(runner.run(unlabelled.signIn(SocialProvider::google, "id", "n")).kind(), SignInOutcome::Kind::signedIn);
  for (const auto& request : plane.requests()) {
    if (request.path == pairPath) {
      EXPECT_EQ(request.body.find("device_label"), std::string::npos) << request.body;
    }
  }
}

// The mapping needs status and word together, and the word has to match exactly: invalid_email is
// recognised at 400 but not at 503, and Invalid_Email is not recognised at 400. 429 is enough by
// itself, with or without a body. A 200 that lacks expires_at counts as malformed, not as sent.
TEST_F(CoordinatorOnTheWire, RequestCodeRefusalsMapByStatusAndWordAndKeepTheEarlierRequest) {
  requestCode();
  const struct {
    Answer answer;
    RequestCodeOutcome expected;
  } cases[] = {
      {Answer::error(400, "invalid_email"), RequestCodeOutcome::invalidEmail()},
      {Answer::error(400, "undeliverable_email"), RequestCodeOutcome::undeliverableEmail()},
      {Answer::error(503, "email_send_failed"), RequestCodeOutcome::undeliverable()},
      {Answer::error(429, "anything"), RequestCodeOutcome::rateLimited()},
      {Answer{429, "", {}, false}, RequestCodeOutcome::rateLimited()},
      {Answer{400, "", {}, false}, RequestCodeOutcome::failed(SignInFailure::server(400))},
      {Answer{503, "", {}, false}, RequestCodeOutcome::failed(SignInFailure::server(503))},
      {Answer::error(400, "Invalid_Email"), RequestCodeOutcome::failed(SignInFailure::server(400, "Invalid_Email"))},
      {Answer::error(503, "invalid_email"), RequestCodeOutcome::failed(SignInFailure::server(503, "invalid_email"))},
      {Answer::json(200, {{"request_id", "r"}}), RequestCodeOutcome::failed(SignInFailure::malformedResponse())},
  };
  // Each row scripts one answer and sends one request, so no scripted answer is left over for the
  // next row or for the submit after the loop.
  for (const auto& c : cases) {
    plane.script("POST", emailPath, c.answer);
    EXPECT_EQ(runner.run(coordinator.requestCode("someone@vesk.test")), c.expected) << c.answer.body;
  }
  // The first request is still the pending one.
  EXPECT_TRUE(coordinator.hasPendingCode());
  // Signing in with the code of the very first request shows that ten failed requests in between
  // neither replaced nor cleared it.
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)).kind(), SignInOutcome::Kind::signedIn);
}

// Attempts run from 5 down per request. Wrong codes leave 4, 3, 2 and 1, and the fifth gives
// restartRequired rather than codeRejected(0), because it drops the pending request.
TEST_F(CoordinatorOnTheWire, FiveWrongCodesEndTheRequest) {
  EXPECT_EQ(runner.run(coordinator.submitCode("000000")), SignInOutcome::restartRequired()) << "nothing pending";
  EXPECT_EQ(sent(verifyPath), 0u);

  requestCode();
  // One attempt is spent on the first request on purpose, so that the next request can show the
  // count going back from 4 to 5.
  EXPECT_EQ(runner.run(coordinator.submitCode("000000")), SignInOutcome::codeRejected(4));
  EXPECT_EQ(coordinator.attemptsRemaining(), 4);
  requestCode();
  EXPECT_EQ(coordinator.attemptsRemaining(), 5) << "a new code starts the attempts again";

  for (const std::int64_t remaining : {4, 3, 2, 1}) {
    EXPECT_EQ(runner.run(coordinator.submitCode("000000")), SignInOutcome::codeRejected(remaining));
  }
  EXPECT_EQ(runner.run(coordinator.submitCode("000000")), SignInOutcome::restartRequired());
  EXPECT_FALSE(coordinator.hasPendingCode());
  // With nothing pending the count reads as a full 5 again, not as 0, so it can't be used to tell
  // whether a code is pending. hasPendingCode() tells that.
  EXPECT_EQ(coordinator.attemptsRemaining(), 5);
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)), SignInOutcome::restartRequired());
  // 1 wrong code on the first request, 4 in the loop and the fifth make 6. The submits before the
  // first request and after the last rejection are answered locally and send nothing.
  EXPECT_EQ(sent(verifyPath), 6u);
}

// Refusals at the first step of each token flow. 401 means restart for the social and Telegram
// flows, while for an email code it would spend an attempt, so the table has no 401 row for
// verifyPath. 429 and 403 are treated alike in the three flows.
TEST_F(CoordinatorOnTheWire, TokenRefusalsMapByFlow) {
  requestCode();
  using Flow = std::function<platform::Task<SignInOutcome>()>;
  // Flows are kept as functions because a task is used up by one run; each row calls its function
  // to get a new one. The table holds pointers to these locals, which outlive it.
  const Flow code = [this] { return coordinator.submitCode(StandInSignIn::code); };
  const Flow social = [this] { return coordinator.signIn(SocialProvider::apple, "id", "n"); };
  const Flow widget = [this] { return coordinator.signInWithTelegram(telegram("h")); };
  const struct {
    std::string path;
    const Flow* flow;
    Answer answer;
    SignInOutcome expected;
  } cases[] = {
      {verifyPath, &code, Answer::error(429, "slow"), SignInOutcome::rateLimited()},
      {verifyPath, &code, Answer::error(403, "locked"), server(403, "locked")},
      {verifyPath, &code, Answer{500, "", {}, false}, server(500)},
      {verifyPath, &code, Answer::json(200, {{"verification_token", "v"}}),
       SignInOutcome::failed(SignInFailure::malformedResponse())},
      {socialPath, &social, Answer::error(401, "invalid_id_token"), SignInOutcome::restartRequired()},
      {socialPath, &social, Answer::error(429, "x"), SignInOutcome::rateLimited()},
      {socialPath, &social, Answer::error(403, "x"), server(403, "x")},
      {telegramPath, &widget, Answer::error(401, "bad_hash"), SignInOutcome::restartRequired()},
      {telegramPath, &widget, Answer::error(403, "banned"), server(403, "banned")},
      {telegramPath, &widget, Answer::error(429, "x"), SignInOutcome::rateLimited()},
      {telegramPath, &widget, Answer::json(200, {}), SignInOutcome::failed(SignInFailure::malformedResponse())},
  };
  for (const auto& c : cases) {
    plane.script("POST", c.path, c.answer);
    EXPECT_EQ(runner.run((*c.flow)()), c.expected) << c.path << " " << c.answer.body;
  }
  EXPECT_EQ(sent(pairingStartPath), 0u) << "no refused flow starts a pairing";
  // The code requested at the start survives refusals of its own flow and of the other two, even
  // those that end as restartRequired.
  EXPECT_TRUE(coordinator.hasPendingCode());
  EXPECT_EQ(coordinator.attemptsRemaining(), 5) << "only 401 counts as a wrong code";
}

TEST_F(CoordinatorOnTheWire, PairingRefusalsMapByStatusAndExactWord) {
  const struct {
    std::string path;
    Answer answer;
    SignInOutcome expected;
  } cases[] = {
      {pairingStartPath, Answer::error(401, "invalid_verification_token"), SignInOutcome::restartRequired()},
      {pairingStartPath, Answer::error(401, "device_public_key_proof_required"),
       SignInOutcome::failed(SignInFailure::devicePublicKeyProofRequired())},
      {pairingStartPath, Answer::error(401, "other"), server(401, "other")},
      {pairingStartPath, Answer{401, "", {}, false}, server(401)},
      {pairingStartPath, Answer{404, "", {}, false}, SignInOutcome::codeNotFound()},
      {pairingStartPath, Answer::error(409, "device_limit_reached"), SignInOutcome::deviceLimitReached()},
      {pairingStartPath, Answer::error(409, "Device_Limit_Reached"), server(409, "Device_Limit_Reached")},
      {pairingStartPath, Answer::error(409, "device_already_registered"), SignInOutcome::deviceAlreadyRegistered()},
      {pairingStartPath, Answer::error(409, "already_paired"), SignInOutcome::restartRequired()},
      {pairingStartPath, Answer::error(409, "ALREADY_PAIRED"), server(409, "ALREADY_PAIRED")},
      {pairingStartPath, Answer{409, "", {}, false}, server(409)},
      {pairingStartPath, Answer::error(410, "gone"), SignInOutcome::pairingExpired()},
      {pairingStartPath, Answer::error(429, "x"), SignInOutcome::rateLimited()},
      {pairingStartPath, Answer::error(500, "device_limit_reached"), server(500, "device_limit_reached")},
      {pairPath, Answer::error(409, "already_paired"), SignInOutcome::restartRequired()},
      {pairPath, Answer::error(404, "not_found"), SignInOutcome::codeNotFound()},
      {pairPath, Answer::json(200, {{"user_id", "u"}}), SignInOutcome::failed(SignInFailure::malformedResponse())},
  };
  for (const auto& c : cases) {
    // Taken per row because the rows for pairPath do send a pair request, and the log is never
    // reset between rows.
    const std::size_t pairsBefore = sent(pairPath);
    plane.script("POST", c.path, c.answer);
    EXPECT_EQ(runner.run(coordinator.signIn(SocialProvider::google, "id", "n")), c.expected)
        << c.path << " " << c.answer.body;
    if (c.path == pairingStartPath) {
      EXPECT_EQ(sent(pairPath), pairsBefore) << "a refused start sends nothing further";
    }
  }
  // None of the rows gets past pair-with-token, not even the 200 with a body that can't be read,
  // so the wait is never polled.
  EXPECT_EQ(sent(pairingWaitPath), 0u);
}

// The device key is needed before a pairing can start, so a key that can't be read ends the flow
// with no start-pairing request. The pending code is kept.
TEST_F(CoordinatorOnTheWire, AnUnreadableDeviceKeySendsNothing) {
  requestCode();
  keys->broken = true;
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)),
            SignInOutcome::failed(SignInFailure::deviceKeyUnavailable()));
  EXPECT_EQ(sent(pairingStartPath), 0u);
  EXPECT_TRUE(coordinator.hasPendingCode()) << "an exchange failure keeps the pending request";
}

// A 408, with or without a word, means poll again, up to three polls in one flow. Three 408s end
// as pairingExpired; two 408s followed by the route's own answer sign in on the third poll. Other
// answers end the wait at once. An expired pairing or a 400 also clears the pending code, while a
// 500 or a 200 that gives no usable session keeps it.
TEST_F(CoordinatorOnTheWire, ThePairingWaitPollsAtMostThreeTimes) {
  const struct {
    std::vector<Answer> answers;  // scripted ahead of the route's own answer
    SignInOutcome expected;
    std::size_t polls;
    bool pendingKept;
  } cases[] = {
      {{Answer{408, "", {}, false}, Answer{408, "", {}, false}, Answer{408, "", {}, false}},
       SignInOutcome::pairingExpired(), 3, false},
      {{Answer{408, "", {}, false}, Answer::error(408, "request_timeout")}, SignInOutcome::signedIn({}), 3, false},
      {{Answer{200, "", {}, false}}, server(200), 1, true},
      {{Answer::error(400, "invalid_nonce")}, server(400, "invalid_nonce"), 1, false},
      {{Answer{400, "", {}, false}}, server(400), 1, false},
      {{Answer::error(403, "denied")}, SignInOutcome::pairingExpired(), 1, false},
      {{Answer{404, "", {}, false}}, SignInOutcome::pairingExpired(), 1, false},
      {{Answer::error(408, "x"), Answer::error(410, "expired")}, SignInOutcome::pairingExpired(), 2, false},
      {{Answer::error(500, "boom")}, server(500, "boom"), 1, true},
      {{Answer::json(200, {{"jwt", "j"}})}, SignInOutcome::unverified(), 1, true},
  };
  for (const auto& c : cases) {
    // Asks for a code anew in each row, since a row that signed in or expired has cleared the
    // pending one and the submit would then send nothing.
    requestCode();
    const std::size_t pollsBefore = sent(pairingWaitPath);
    // Queued in order and used up one per poll. A row's `polls` has to be at least its number of
    // answers, otherwise the rest would answer the next row's polls.
    for (const Answer& answer : c.answers) plane.script("GET", pairingWaitPath, answer);
    const SignInOutcome outcome = runner.run(coordinator.submitCode(StandInSignIn::code));
    if (c.expected.kind() == SignInOutcome::Kind::signedIn) {
      EXPECT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn) << outcome.description();
    } else {
      EXPECT_EQ(outcome, c.expected);
    }
    EXPECT_EQ(sent(pairingWaitPath) - pollsBefore, c.polls) << c.expected.description();
    EXPECT_EQ(coordinator.hasPendingCode(), c.pendingKept) << c.expected.description();
  }
}

// The same stale expiry gives two outcomes, depending on whose clock condemns it. Judged by the
// server's date it is unverified and the code is kept; judged by the device clock alone it is
// reported as clock skew and the code is cleared.
TEST_F(CoordinatorOnTheWire, AnExpiryJudgedOnlyByTheDeviceClockIsAClockProblem) {
  // The access expiry lies 10 seconds in the past and the refresh expiry an hour ahead, so only
  // the access expiry can be what fails.
  signIn.setLifetimes(-10, 3600);
  // With the server's own date the expiry is simply stale: unverified.
  requestCode();
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)), SignInOutcome::unverified());
  EXPECT_TRUE(coordinator.hasPendingCode());

  // Without a believable server date only this device's clock says so.
  signIn.setPairingAnswerDate("Sun, 06 Nov 1994 08:49:37 GMT");
  requestCode();
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)),
            SignInOutcome::failed(SignInFailure::clockSkew(std::nullopt)));
  EXPECT_FALSE(coordinator.hasPendingCode());
  EXPECT_EQ(sessions->load(), std::nullopt);
}

// The session ends up with the later of the two expiries as its refresh expiry: with 3600 s for
// access and 60 s for refresh, both become 3600 s.
TEST_F(CoordinatorOnTheWire, ARefreshExpiryBeforeTheAccessExpiryIsRaisedToIt) {
  signIn.setLifetimes(3600, 60);
  const SignInOutcome outcome = runner.run(coordinator.signIn(SocialProvider::apple, "id", "n"));
  ASSERT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn);
  EXPECT_EQ(outcome.session()->refreshExpiresAt, outcome.session()->expiresAt);
  // Checks that the refresh expiry was raised and not the access expiry lowered to 60 s. The bound
  // of 3500 leaves 100 seconds for a slow run.
  EXPECT_GT(outcome.session()->expiresAt, Date::now().addingTimeInterval(3500));
}

// The nonce is stored apart from the session and doesn't depend on the save, so a refused save
// loses the session but not the nonce. The flow still fails as a whole, and the pending code
// stays.
TEST_F(CoordinatorOnTheWire, AStoreRefusingTheSessionLeavesTheServerNonceStored) {
  requestCode();
  sessions->refuseSave = true;
  EXPECT_EQ(runner.run(coordinator.submitCode(StandInSignIn::code)),
            SignInOutcome::failed(SignInFailure::sessionNotStored()));
  EXPECT_TRUE(nonces->hasUsableNonce(Date::now()));
  EXPECT_TRUE(coordinator.hasPendingCode());
  EXPECT_EQ(plane.outstandingNonces(), 1u) << "the envelope's nonce, still to be used";
}

// The whole road with the keychain layer: the device key of the keychain
// proves possession, and the session saved there reads back.
TEST_F(CoordinatorOnTheWire, ACancelledTokenFlowEndsWhileThePollIsHeldAndTheCoordinatorCanGo) {
  Gate arrived;
  plane.route("GET", pairingWaitPath, [this, &arrived](StandInControlPlane::Exchange&) {
    arrived.open();
    plane.server().waitUntilStopping();
  });
  std::unique_ptr<SignInCoordinator> owned = makeOwned();
  auto [task, flow] = runner.startCancellable(owned->signIn(SocialProvider::google, "id", "n"));
  // Cancelling before the poll is out would end the flow at an earlier step and leave the held
  // poll untested.
  ASSERT_TRUE(arrived.wait());

  task.cancel();
  // Ends at once; the bound only keeps the poll's ten minutes
  // from hanging the suite when cancellation is broken.
  ASSERT_EQ(flow.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW((void)flow.get(), platform::CancellationError);
  // The poll is still held at this point, so a destructor that waited for its answer would hang
  // here.
  owned.reset();
  EXPECT_EQ(sessions->load(), std::nullopt);
}

// Uses the keychain-backed key provider and session store over one in-memory keychain, where the
// fixture above uses doubles for both.
TEST(SignInCoordinatorEndToEnd, AnEmailSignInLandsInTheKeychain) {
  testing::SignedInRig rig(std::nullopt);
  StandInSignIn& signIn = rig.signIn;
  ServerClock& clock = rig.clock;
  const std::shared_ptr<testing::InMemoryKeychain>& keychain = rig.keychain;
  auto keys = std::make_shared<KeychainKeyProvider>(keychain);
  auto store = std::make_shared<KeychainSessionStore>("app.vesk.session", "current", std::nullopt, keychain);
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const AuthClient client(rig.origin, rig.transport, clock);
  SignInCoordinator coordinator(client, store, nonces, keys, signIn.pairingKeyHex(), "1.0", "ios", "", "install-7");
  TaskRunner runner;

  ASSERT_EQ(runner.run(coordinator.requestCode("someone@vesk.test")).kind(), RequestCodeOutcome::Kind::sent);
  const SignInOutcome outcome = runner.run(coordinator.submitCode(StandInSignIn::code));
  ASSERT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn) << outcome.description();
  // Read through a second store object on the same keychain, so the session has to come from the
  // keychain and not from something the first store keeps in memory.
  EXPECT_EQ(KeychainSessionStore("app.vesk.session", "current", std::nullopt, keychain).load(), outcome.session());

  // The stand-in registered the key the keychain holds: a refresh signed
  // with it and the envelope's nonce is accepted.
  const std::optional<std::string> nonce = nonces->consume(Date::now());
  ASSERT_TRUE(nonce);
  const RefreshResponse refreshed =
      client.refresh(outcome.session()->refreshToken, *keys->deviceKey(), *nonce, clock.unixSeconds());
  EXPECT_FALSE(refreshed.jwt.empty());
}

// Interleavings, driven step by step at the transport.
class CoordinatorInterleavings : public ::testing::Test {
 protected:
  // The members are initialised by the time this body runs, so it can already run a request. Each
  // test starts with one pending code, 5 attempts and one request in the transport's log. EXPECT
  // is used because a fatal assertion can't be used in a constructor.
  CoordinatorInterleavings() {
    transport->answer(emailPath, 200, R"({"request_id":"r1","expires_at":"2030-01-01T00:00:00Z"})");
    EXPECT_EQ(runner.run(coordinator.requestCode("a@b.c")).kind(), RequestCodeOutcome::Kind::sent);
  }

  // The next request to `path` signals `arrived`, then waits for `release`
  // and runs `then`.
  void holdAt(const std::string& path, Gate& arrived, Gate& release, ScriptedTransport::Step then) {
    // The gates are captured by reference and belong to the test, so a test has to open `release`
    // and await the held flow before its gates go out of scope. `then` is copied, since the step
    // runs after this function has returned.
    transport->on(path, [&arrived, &release, then](const platform::HTTPRequest& request) {
      arrived.open();
      EXPECT_TRUE(release.wait());
      return then(request);
    });
  }

  // Captures status and body by value, because the step is run later, when the request arrives.
  static ScriptedTransport::Step answering(int status, std::string body) {
    return [status, body](const platform::HTTPRequest&) {
      platform::HTTPResponse response;
      response.statusCode = status;
      response.body = platform::bytes(body);
      return response;
    };
  }

  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  ServerClock clock{[] { return Date::now(); }, ServerClock::resolvedBuildDate()};
  std::shared_ptr<MemorySessionStore> sessions = std::make_shared<MemorySessionStore>();
  std::shared_ptr<SoftwareKeyProvider> keys = std::make_shared<SoftwareKeyProvider>();
  // Built from the transport, clock, sessions and keys above, which therefore have to be declared
  // first.
  SignInCoordinator coordinator{AuthClient(ControlPlaneOrigin::development("https", "api.vesk.test"), transport, clock),
                                sessions,
                                std::make_shared<DPoPNonceStore>(),
                                keys,
                                std::string(64, 'a'),
                                "1.0",
                                "ios",
                                "",
                                "install-1"};
  // Last, so that it is destroyed first, while the coordinator its tasks use still exists.
  TaskRunner runner;
};

// A verification is held, a new code request replaces the one it was sent for, and then it is
// answered. A token or a wrong-code verdict gives restartRequired, and the verdict doesn't count
// against the new request, which keeps its 5 attempts. A transport failure is still reported as
// unreachable.
TEST_F(CoordinatorInterleavings, AVerificationAnsweredAfterANewCodeRequestIsDiscarded) {
  const struct {
    const char* name;
    ScriptedTransport::Step answer;
    SignInOutcome expected;
  } cases[] = {
      {"verified", answering(200, R"({"verification_token":"v","expires_at":"2030-01-01T00:00:00Z"})"),
       SignInOutcome::restartRequired()},
      {"wrong code", answering(401, R"({"error":"invalid_code"})"), SignInOutcome::restartRequired()},
      {"transport failure",
       [](const platform::HTTPRequest&) -> platform::HTTPResponse {
         throw platform::HTTPTransportError(platform::HTTPTransportError::Kind::timedOut, 28, "timed out");
       },
       SignInOutcome::failed(SignInFailure::unreachable())},
  };
  // From the second row on, the replaced request and the new one both have the id r2 and the
  // answer still has to be discarded. Comparing request ids would therefore not be enough to
  // notice a stale answer.
  for (const auto& c : cases) {
    Gate arrived, release;
    holdAt(verifyPath, arrived, release, c.answer);
    auto verification = runner.start(coordinator.submitCode("123456"));
    // The verification has to be out before the new code is requested; otherwise it would be sent
    // for the new request and not be stale.
    ASSERT_TRUE(arrived.wait());

    transport->answer(emailPath, 200, R"({"request_id":"r2","expires_at":"2030-01-01T00:00:00Z"})");
    EXPECT_EQ(runner.run(coordinator.requestCode("a@b.c")).kind(), RequestCodeOutcome::Kind::sent);
    release.open();
    EXPECT_EQ(TaskRunner::await(verification), c.expected) << c.name;
    EXPECT_EQ(coordinator.attemptsRemaining(), 5) << c.name;
    EXPECT_TRUE(coordinator.hasPendingCode()) << c.name;
  }
  EXPECT_EQ(transport->count(pairingStartPath), 0u) << "a stale verification token never starts a pairing";
}

// A transport keeps to its seam: a send whose task is cancelled while it is
// held throws CancellationError, whatever the network then did, and the
// coordinator hands it on as it is: no outcome, nothing shown as
// unreachable, the code still pending.
TEST_F(CoordinatorInterleavings, AVerificationCancelledWhileHeldEndsAsCancelledNotUnreachable) {
  Gate arrived, release;
  holdAt(verifyPath, arrived, release, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    throw platform::HTTPTransportError(platform::HTTPTransportError::Kind::unreachable, 7, "connection reset");
  });
  auto [task, verification] = runner.startCancellable(coordinator.submitCode("123456"));
  ASSERT_TRUE(arrived.wait());
  // The cancellation comes before the release, so it is already set when the held send fails with
  // its own error. The cancellation has to win over that error.
  task.cancel();
  release.open();
  EXPECT_THROW((void)TaskRunner::await(verification), platform::CancellationError);
  EXPECT_EQ(coordinator.attemptsRemaining(), 5);
  EXPECT_TRUE(coordinator.hasPendingCode());
}

// Runs its jobs only when asked, on the asking thread, and counts the work
// it was told runs elsewhere (a pool job that will post back).
class SteppedExecutor final : public platform::Executor {
 public:
  // Only queues, and without a lock: posts have to come from the thread that calls runPosted().
  // That fits a test that expects no work to go to a pool.
  void post(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
  void beginOutsideWork() override { ++outsideWork; }
  void runPosted() {
    // Makes this executor the current one while its jobs run.
    const CurrentScope scope(this);
    // The queue is looked at again after each job, so work that a job posts is run in the same
    // call. The job is moved out and popped first, so the queue no longer holds it while it runs.
    while (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      job();
    }
  }
  int outsideWork = 0;

 private:
  std::deque<std::function<void()>> jobs_;
};

// Takes the task by value so that it lives in this coroutine's frame. `outcomes` has to outlive
// the spawned coroutine, and a task that throws adds no entry.
platform::Task<> recordOutcome(platform::Task<SignInOutcome> task, std::vector<SignInOutcome>* outcomes) {
  outcomes->push_back(co_await std::move(task));
}

// While one token flow is held, 300 more are spawned, 100 of each kind. Each has to be answered
// busy on the asking thread, without handing work to the pool.
TEST_F(CoordinatorInterleavings, ABusyTokenFlowIsAnsweredWithoutAnyPoolWork) {
  Gate arrived, release;
  holdAt(verifyPath, arrived, release, answering(401, R"({"error":"invalid_code"})"));
  auto first = runner.start(coordinator.submitCode("000000"));
  ASSERT_TRUE(arrived.wait());

  SteppedExecutor here;
  std::vector<SignInOutcome> outcomes;
  constexpr int each = 100;
  for (int i = 0; i < each; ++i) {
    platform::spawn(here, recordOutcome(coordinator.submitCode("111111"), &outcomes));
    platform::spawn(here, recordOutcome(coordinator.signIn(SocialProvider::apple, "id", "n"), &outcomes));
    platform::spawn(here, recordOutcome(coordinator.signInWithTelegram(telegram("h")), &outcomes));
  }
  here.runPosted();
  EXPECT_EQ(here.outsideWork, 0);
  // Compares the number as well as the values: a flow that waited for something outside this
  // executor would leave its entry missing after runPosted().
  EXPECT_EQ(outcomes, std::vector<SignInOutcome>(3 * each, SignInOutcome::busy()));
  release.open();
  // The held flow was the only one to spend an attempt, so 4 remain in spite of the 100 busy
  // submits.
  EXPECT_EQ(TaskRunner::await(first), SignInOutcome::codeRejected(4));
}

TEST_F(CoordinatorInterleavings, ASecondTokenFlowIsBusyWhileOneIsInFlight) {
  Gate arrived, release;
  holdAt(verifyPath, arrived, release, answering(401, R"({"error":"invalid_code"})"));
  auto first = runner.start(coordinator.submitCode("000000"));
  ASSERT_TRUE(arrived.wait());

  EXPECT_EQ(runner.run(coordinator.submitCode("111111")), SignInOutcome::busy());
  EXPECT_EQ(runner.run(coordinator.signIn(SocialProvider::apple, "id", "n")), SignInOutcome::busy());
  EXPECT_EQ(runner.run(coordinator.signInWithTelegram(telegram("h"))), SignInOutcome::busy());
  // The two are the code request made by the fixture's constructor and the held verification.
  EXPECT_EQ(transport->requests().size(), 2u) << "the busy flows sent nothing";

  release.open();
  EXPECT_EQ(TaskRunner::await(first), SignInOutcome::codeRejected(4));
  // The flag is down again.
  transport->answer(socialPath, 401, R"({"error":"invalid_id_token"})");
  EXPECT_EQ(runner.run(coordinator.signIn(SocialProvider::apple, "id", "n")), SignInOutcome::restartRequired());
}

// The in-flight state covers the whole exchange and not just its first request: with verification
// and pairing already answered and the wait held, another token flow is still refused as busy.
TEST_F(CoordinatorInterleavings, TheFlowStaysInFlightThroughThePairingWait) {
  transport->answer(verifyPath, 200, R"({"verification_token":"v","expires_at":"2030-01-01T00:00:00Z"})");
  transport->answer(pairingStartPath, 200, R"({"nonce":"pn","pairing_code":"PC","expires_at":"2030-01-01T00:00:00Z"})");
  transport->answer(pairPath, 200,
                    R"({"user_id":"u","device_id":"d","nonce":"pn","paired_at":"2030-01-01T00:00:00Z"})");
  Gate arrived, release;
  holdAt(pairingWaitPath, arrived, release, answering(410, R"({"error":"expired"})"));
  auto flow = runner.start(coordinator.submitCode("123456"));
  ASSERT_TRUE(arrived.wait());

  EXPECT_EQ(runner.run(coordinator.signInWithTelegram(telegram("h"))), SignInOutcome::busy());
  // A new code request is let in, and no longer stops the exchange once it
  // passed its first answer.
  transport->answer(emailPath, 200, R"({"request_id":"r2","expires_at":"2030-01-01T00:00:00Z"})");
  // Unlike a token flow, a code request isn't refused while one is in flight. Arriving after the
  // verification was answered, it doesn't make the running exchange stale.
  EXPECT_EQ(runner.run(coordinator.requestCode("a@b.c")).kind(), RequestCodeOutcome::Kind::sent);
  release.open();
  EXPECT_EQ(TaskRunner::await(flow), SignInOutcome::pairingExpired());
  EXPECT_FALSE(coordinator.hasPendingCode()) << "the expired pairing cleared the pending state";
  // A 410 is final, so one poll is enough; only a 408 would be followed by another.
  EXPECT_EQ(transport->count(pairingWaitPath), 1u);
}

// Failures that bring no usable answer: a body that can't be decoded is malformed, a transport
// error is unreachable, and an origin without a host is refused.
TEST_F(CoordinatorInterleavings, ErrorsThatAreNotRefusalsFallBackByKind) {
  const struct {
    const char* name;
    std::function<void()> script;
    RequestCodeOutcome expected;
  } cases[] = {
      {"undecodable", [this] { transport->answer(emailPath, 200, "{}"); },
       RequestCodeOutcome::failed(SignInFailure::malformedResponse())},
      {"offline", [this] { transport->fail(emailPath, platform::HTTPTransportError::Kind::offline); },
       RequestCodeOutcome::failed(SignInFailure::unreachable())},
  };
  for (const auto& c : cases) {
    c.script();
    EXPECT_EQ(runner.run(coordinator.requestCode("a@b.c")), c.expected) << c.name;
  }
  // Building an origin with an empty host succeeds; the refusal shows only once a request is made,
  // and then as an outcome rather than an exception.
  SignInCoordinator hostless(AuthClient(ControlPlaneOrigin::development("https", ""), transport, clock), sessions,
                             std::make_shared<DPoPNonceStore>(), keys, "", "1.0", "ios", "", "i");
  EXPECT_EQ(runner.run(hostless.requestCode("a@b.c")), RequestCodeOutcome::failed(SignInFailure::originRefused()));

  // The mapping is static and takes a stored exception, so it can be checked without a flow. An
  // unknown runtime_error falls back to unreachable, while an AuthTransportError keeps its status
  // and word.
  EXPECT_EQ(SignInCoordinator::telegramFailureOutcome(std::make_exception_ptr(std::runtime_error("x"))),
            SignInOutcome::failed(SignInFailure::unreachable()));
  EXPECT_EQ(SignInCoordinator::telegramFailureOutcome(
                std::make_exception_ptr(ControlPlaneOrigin::ValidationError::missingHost())),
            SignInOutcome::failed(SignInFailure::originRefused()));
  EXPECT_EQ(SignInCoordinator::telegramFailureOutcome(
                std::make_exception_ptr(AuthTransportError(418, std::string("teapot"), std::nullopt))),
            server(418, "teapot"));
}

// Cancellation and thrown values not derived from std::exception pass through as they are. Folding
// them into unreachable would show the user a network failure that never happened.
TEST_F(CoordinatorInterleavings, CancellationAndErrorsThatAreNotExceptionsAreNeverFolded) {
  EXPECT_THROW((void)SignInCoordinator::telegramFailureOutcome(std::make_exception_ptr(platform::CancellationError())),
               platform::CancellationError);
  EXPECT_THROW((void)SignInCoordinator::telegramFailureOutcome(std::make_exception_ptr(42)), int);

  // Here the transport itself throws the cancellation and nobody cancelled the task; it is still
  // handed on unchanged.
  transport->on(emailPath, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    throw platform::CancellationError();
  });
  EXPECT_THROW((void)runner.run(coordinator.requestCode("a@b.c")), platform::CancellationError);
  transport->on(socialPath, [](const platform::HTTPRequest&) -> platform::HTTPResponse { throw 7; });
  EXPECT_THROW((void)runner.run(coordinator.signIn(SocialProvider::google, "id", "n")), int);
  // The flow that threw is over: a new one is let in.
  transport->answer(socialPath, 401, R"({"error":"invalid_token"})");
  // An exception has to take down the in-flight state just as an outcome does. If it stayed up,
  // this flow would come back busy instead of reaching the scripted 401.
  EXPECT_EQ(runner.run(coordinator.signIn(SocialProvider::google, "id", "n")), SignInOutcome::restartRequired());
}

// A std::logic_error and what derives from it, such as std::out_of_range, is rethrown, whereas the
// std::runtime_error in the earlier test was folded into unreachable. The base class decides
// between the two.
TEST_F(CoordinatorInterleavings, ProgrammingErrorsAreNeverFoldedIntoAnOutcome) {
  EXPECT_THROW((void)SignInCoordinator::telegramFailureOutcome(std::make_exception_ptr(std::out_of_range("bug"))),
               std::out_of_range);

  transport->on(emailPath, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    throw std::logic_error("bug");
  });
  EXPECT_THROW((void)runner.run(coordinator.requestCode("a@b.c")), std::logic_error);
  // std::bad_optional_access derives directly from std::exception and not from std::logic_error,
  // so a filter on logic_error alone would miss it and fold it. That is why it has a case of its
  // own.
  transport->on(socialPath, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    (void)std::optional<int>().value();
    // Not reached, since value() on an empty optional throws; it only gives the lambda its return
    // value.
    return {};
  });
  EXPECT_THROW((void)runner.run(coordinator.signIn(SocialProvider::google, "id", "n")), std::bad_optional_access);
  // The flow that threw is over: a new one is let in.
  transport->answer(socialPath, 401, R"({"error":"invalid_token"})");
  EXPECT_EQ(runner.run(coordinator.signIn(SocialProvider::google, "id", "n")), SignInOutcome::restartRequired());
}

}  // namespace
}  // namespace vesk
