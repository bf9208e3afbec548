#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "VeskKit/control_plane/session/ControlPlaneSessionRevoke.hpp"
#include "VeskKit/control_plane/session/SessionRevokeCall.hpp"
#include "VeskKit/control_plane/session/SessionRevokeRequest.hpp"
#include "VeskKit/control_plane/session/SessionRevokeResponse.hpp"
#include "VeskKit/control_plane/session/SessionSignOut.hpp"
#include "VeskKit/control_plane/session/SharedControlPlane.hpp"
#include "VeskKit/control_plane/session/SignedInCall.hpp"
#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/VeskKit/control_plane/session/RefresherRig.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSessionRoutes.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk {

// Stands in vesk and not in the unnamed namespace below, because GoogleTest finds PrintTo by
// argument-dependent lookup, which does not look inside an unnamed namespace. Without it a failed
// comparison would not print the status's description.
void PrintTo(const SessionRevokeStatus& status, std::ostream* out) { *out << status.description(); }

namespace {

using testing::CountingSessionStore;
using testing::ScriptedTransport;
using testing::SoftwareKeyProvider;
using testing::StandInControlPlane;
using testing::StandInSignIn;
using testing::TaskRunner;
using Answer = StandInControlPlane::Answer;

const std::string revokePath(sessionRevokePath);
const std::string revocationRefreshPath(AuthClient::Path::refresh);

// 2027-01-01T00:00:00Z, on both the stand-in's clock and the device's.
using testing::rigServerUnix;

// A device signed in at the stand-in earlier, whose session is in the store;
// the client and the refresher share the transport, the clock and the nonce
// store, as an app builds them.
class SignedInDevice : public ::testing::Test {
 protected:
  // The default member initialisers below have run by now, so plane and signIn already refer into
  // the rig. Signing the device in leaves no request on record: tests that expect nothing sent
  // check that requests() is empty.
  SignedInDevice() {
    addSessionRevokeRoute(plane, signIn);
    issued = rig.signInDevice("device-1");
  }

  // Counts requests by path whatever their answer, so a refused attempt counts too: a refresh
  // refused for its nonce and then repeated makes 2.
  std::size_t sent(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : plane.requests()) n += request.path == path ? 1 : 0;
    return n;
  }

  // The revocation signs with what the shared nonce store holds when it
  // sends: `nonce` is put there first.
  std::shared_ptr<ControlPlaneSessionRevoke> revoker(const std::string& nonce, const ControlPlaneClient& over) {
    // The nonce goes in when the revoker is made, not when it sends, so each revocation in a test
    // asks for a new revoker with a nonce of its own.
    nonces->store(nonce, 60, Date::now());
    return std::make_shared<ControlPlaneSessionRevoke>(keys->key, over, wrapper, store);
  }
  std::shared_ptr<ControlPlaneSessionRevoke> revoker(const std::string& nonce) { return revoker(nonce, client); }

  // Declared first because the references below bind to its parts, and members are initialised in
  // declaration order. Moving it down would bind them to an object not yet built.
  testing::SignedInRig rig{rigServerUnix};
  StandInControlPlane& plane = rig.plane;
  StandInSignIn& signIn = rig.signIn;
  StandInSignIn::IssuedSession issued;
  const ControlPlaneOrigin& origin = rig.origin;
  ServerClock& clock = rig.clock;
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const ControlPlaneClient& client = rig.client;
  const std::shared_ptr<CountingSessionStore>& store = rig.store;
  const std::shared_ptr<SoftwareKeyProvider>& keys = rig.keys;
  const std::shared_ptr<SessionRefresher>& refresher = rig.refresher;
  const AuthenticatedControlPlane& wrapper = rig.wrapper;
  TaskRunner& runner = rig.runner;
};

// The refresh on the wire.

TEST_F(SignedInDevice, ARefreshWithoutANonceRecoversWithTheOneTheRefusalCarries) {
  // The fixture stores no nonce, so the first request is refused for lacking one and the second
  // signs with the nonce that refusal carried: 2 requests for one refresh.
  const SessionOutcome outcome = runner.run(refresher->forceRefresh());
  ASSERT_EQ(outcome.kind(), SessionOutcome::Kind::active) << outcome.description();
  EXPECT_EQ(sent(revocationRefreshPath), 2u);
  // The session handed back and the one stored must be the same. If they differed, the next call
  // would sign with tokens other than those this caller was given.
  EXPECT_EQ(store->peek(), outcome.session());
  EXPECT_TRUE(nonces->hasUsableNonce(Date::now())) << "the answer's nonce";
}

TEST_F(SignedInDevice, TheStandInsDeadSessionWordsDiscardTheSession) {
  const std::vector<std::function<void()>> deaths = {
      [this] { signIn.revokeRefreshToken(issued.refreshToken); },
      [this] {
        // Dereferences the stored session, so it has to run after the loop has put one back. Only
        // the refresh token changes; the rest stays as issued.
        SessionSecrets unknown = *store->peek();
        unknown.refreshToken = "refresh-never-issued";
        store->put(unknown);
      },
      [this] { signIn.revokeDevice("device-1"); },
  };
  for (const auto& die : deaths) {
    // The round before ended with an empty store, so the issued session is written back before the
    // next death is applied.
    store->put(SessionSecrets{issued.jwt, issued.refreshToken, Date::fromUnixSeconds(issued.expiresAt),
                              Date::fromUnixSeconds(issued.refreshExpiresAt), StandInSignIn::userID, "device-1"});
    die();
    // The refresh takes a nonce to sign with. A second is stored as well, so that finding no
    // usable nonce afterwards does not rest only on the one the refresh used.
    nonces->store(plane.issueNonce(), 60, Date::now());
    nonces->store(plane.issueNonce(), 60, Date::now());
    // A dead session is reported as an outcome, not thrown, and by then both the session and the
    // nonces are gone from the device.
    EXPECT_EQ(runner.run(refresher->forceRefresh()), SessionOutcome::signedOut());
    EXPECT_FALSE(store->peek());
    EXPECT_FALSE(nonces->hasUsableNonce(Date::now()));
  }
}

// The revoke call.

TEST_F(SignedInDevice, AnEmptyRefreshTokenIsRefused400WithNothingSent) {
  try {
    revokeSession(client, "", SessionRevokeReason::user, issued.jwt, *keys->key, plane.issueNonce(), rigServerUnix);
    FAIL() << "no refusal";
  } catch (const ControlPlaneError& error) {
    // The 400 is raised on the device, in the same form as a refusal from the server, so callers
    // handle both in one place. The empty request list below shows that no answer was involved.
    EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(400));
  }
  EXPECT_TRUE(plane.requests().empty());
}

TEST_F(SignedInDevice, TheRevokeCallSendsTheTokenAndReasonAndRevokesItOnce) {
  // Asks for a new nonce on each call, so the second call is judged on its token and not refused
  // for a nonce already spent.
  const auto call = [&] {
    return revokeSession(client, issued.refreshToken, SessionRevokeReason::user, issued.jwt, *keys->key,
                         plane.issueNonce(), clock.unixSeconds());
  };
  EXPECT_EQ(call(), SessionRevokeStatus::revoked());
  // Revoking a second time is not an error: the answer is a status of its own, so a repeated
  // revocation can be told from the first without a catch.
  EXPECT_EQ(call(), SessionRevokeStatus::alreadyRevoked());

  const auto requests = plane.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, revokePath);
  // ordered_json compares objects with their key order, so this also pins refresh_token before
  // reason in the body.
  EXPECT_EQ(nlohmann::ordered_json::parse(requests[0].body),
            (nlohmann::ordered_json{{"refresh_token", issued.refreshToken}, {"reason", "user"}}));
  EXPECT_EQ(signIn.refreshToken(issued.refreshToken)->state, StandInSignIn::RefreshState::revoked);

  // The revoked token no longer refreshes: the session is dead.
  nonces->store(plane.issueNonce(), 60, Date::now());
  EXPECT_EQ(runner.run(refresher->forceRefresh()), SessionOutcome::signedOut());
  EXPECT_FALSE(store->peek());
}

TEST_F(SignedInDevice, RevokeAnswersReadAsTheirStatusWordAndRefusalsThrowTheirStatus) {
  // The HTTP status is judged before the body: a 404 whose body says "revoked" still throws. Among
  // successes, 200 and 202 alike are read by their word, an extra key is ignored, and a body that
  // is not JSON, lacks the word or holds a number there gives an unrecognised status instead of an
  // exception.
  const struct {
    Answer answer;
    std::optional<SessionRevokeStatus> expected;  // none: throws the answer's status
  } cases[] = {
      {Answer::json(200, {{"status", "already_revoked"}}), SessionRevokeStatus::alreadyRevoked()},
      {Answer::json(200, {{"status", "revoked"}, {"extra", 1}}), SessionRevokeStatus::revoked()},
      {Answer::json(202, {{"status", "Revoked"}}), SessionRevokeStatus::unrecognised("Revoked")},
      {Answer::json(200, {{"status", "pending"}}), SessionRevokeStatus::unrecognised("pending")},
      {Answer::json(200, {{"status", ""}}), SessionRevokeStatus::unrecognised("")},
      {Answer{200, "", {}, false}, SessionRevokeStatus::unrecognised("")},
      {Answer{200, "revoked", {}, false}, SessionRevokeStatus::unrecognised("")},
      {Answer::json(200, {{"status", 5}}), SessionRevokeStatus::unrecognised("")},
      {Answer::json(200, {{"state", "revoked"}}), SessionRevokeStatus::unrecognised("")},
      {Answer::json(404, {{"status", "revoked"}}), std::nullopt},
      {Answer::error(400, "invalid_refresh_token"), std::nullopt},
      {Answer{500, "", {}, false}, std::nullopt},
  };
  for (const auto& c : cases) {
    plane.script("POST", revokePath, c.answer);
    try {
      const SessionRevokeStatus status = revokeSession(client, issued.refreshToken, SessionRevokeReason::user,
                                                       issued.jwt, *keys->key, "", clock.unixSeconds());
      // An optional holding a value never equals an empty one, so a call that returns where a
      // throw was expected fails here.
      EXPECT_EQ(std::optional(status), c.expected) << c.answer.body;
    } catch (const ControlPlaneError& error) {
      // The reverse check: a throw is right only for the cases that expect no status.
      EXPECT_FALSE(c.expected) << c.answer.body;
      EXPECT_EQ(error, ControlPlaneError::unexpectedStatus(c.answer.status)) << c.answer.body;
    }
  }
}

// The revocation.

TEST_F(SignedInDevice, ARevocationWithTheCurrentSessionLeavesTheStoredSessionToTheCaller) {
  const std::optional<SessionSecrets> before = store->peek();
  // True means the control plane accepted the revocation. The store is compared with the copy
  // taken before, because clearing it belongs to the sign-out's clean-up step, not to the revoker.
  EXPECT_TRUE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  EXPECT_EQ(signIn.refreshToken(issued.refreshToken)->state, StandInSignIn::RefreshState::revoked);
  EXPECT_EQ(store->peek(), before);
  EXPECT_EQ(sent(revocationRefreshPath), 0u);
}

TEST_F(SignedInDevice, ASignedOutDeviceRevokesNothing) {
  // Two ways of having no session to revoke: the store is empty, or it refuses to load. Both give
  // false, and nothing is sent although a nonce is ready each time.
  store->put(std::nullopt);
  EXPECT_FALSE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  store->refuseLoad = true;
  EXPECT_FALSE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  EXPECT_TRUE(plane.requests().empty());
}

TEST_F(SignedInDevice, AStaleAccessTokenIsRefreshedOnceAndTheRevocationSentAgain) {
  // Only the access token is revoked. The refresh token stays live, which is what lets the refresh
  // after the 401 succeed.
  plane.revokeAccessToken(issued.jwt);
  EXPECT_TRUE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  // In order: a revocation answered 401, a refresh refused for its nonce, the refresh that
  // succeeds, and the second revocation, which makes 2 requests on each path.
  EXPECT_EQ(sent(revokePath), 2u);
  // One refresh, which recovers its own nonce: the revocation took the one
  // the store held. The refresh answer's nonce signs the second revocation.
  EXPECT_EQ(sent(revocationRefreshPath), 2u);
  // The token revoked is the one stored after the refresh.
  ASSERT_TRUE(store->peek());
  EXPECT_NE(store->peek()->refreshToken, issued.refreshToken);
  EXPECT_EQ(signIn.refreshToken(store->peek()->refreshToken)->state, StandInSignIn::RefreshState::revoked);
  const auto requests = plane.requests();
  // The last request must carry the new access token. Sending the old one again would only earn
  // another 401.
  EXPECT_EQ(requests.back().headers.find("Authorization")->second, "Bearer " + store->peek()->jwt);
}

TEST_F(SignedInDevice, ASecond401EndsTheRevocationWithoutAThirdCall) {
  // Scripts the 401 for two calls, so the revocation is refused again even after a refresh that
  // worked. The retry is limited to one; otherwise a server that kept answering 401 would keep the
  // sign-out going.
  plane.script("POST", revokePath, Answer::error(401, "invalid_token"), 2);
  EXPECT_FALSE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  EXPECT_EQ(sent(revokePath), 2u);
  EXPECT_EQ(sent(revocationRefreshPath), 2u) << "one refresh, with its own nonce recovery";
}

TEST_F(SignedInDevice, AForcedRefreshThatFailsEndsTheRevocation) {
  // One 401 starts the refresh, and the refresh is then refused as well. With no new token to sign
  // with, the revocation is not sent a second time.
  plane.script("POST", revokePath, Answer::error(401, "invalid_token"));
  plane.script("POST", revocationRefreshPath, Answer::error(401, "token_revoked"));
  EXPECT_FALSE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  EXPECT_EQ(sent(revokePath), 1u);
}

TEST_F(SignedInDevice, OtherFailuresEndTheRevocationAsFalse) {
  // A 403 is not a sign of a stale token, so it must not lead to a refresh. The count of 0 at the
  // end covers this case and the transport failure below.
  plane.script("POST", revokePath, Answer::error(403, "forbidden"));
  EXPECT_FALSE(runner.run(revoker(plane.issueNonce())->revoke(SessionRevokeReason::user)));
  // This client's transport has no path scripted, so the failure comes from sending and not from
  // an HTTP status. It too reads as false and does not reach the caller as an exception.
  const ControlPlaneClient unreachable(origin, ControlPlanePins(plane.pins()), std::make_shared<ScriptedTransport>(),
                                       nonces, clock);
  EXPECT_FALSE(runner.run(revoker("", unreachable)->revoke(SessionRevokeReason::user)));
  EXPECT_EQ(sent(revocationRefreshPath), 0u);
}

// Sign-out.

class ScriptedRevoker final : public SessionRevoking {
 public:
  // The first two end inside the task with true or false; the last throws before there is a task.
  enum class Ends { accepted, refused, throws };
  ScriptedRevoker(Ends ends, std::vector<std::string>& log, platform::Executor* expected)
      : ends_(ends), log_(log), expected_(expected) {}

  // An ordinary function, not a coroutine, so its throw leaves at the call itself and nothing is
  // logged by the revoker. ThrowingRevoker below covers a throw from inside the task.
  platform::Task<bool> revoke(SessionRevokeReason) override {
    if (ends_ == Ends::throws) throw std::runtime_error("revoker broke");
    return answer(ends_ == Ends::accepted, &log_, expected_);
  }

 private:
  // Static, and handed all it needs as arguments, so the task does not depend on the revoker
  // staying alive. The log is passed by pointer and must outlive the task.
  static platform::Task<bool> answer(bool accepted, std::vector<std::string>* log, platform::Executor* expected) {
    // With no expected executor the check is skipped. Otherwise the entry tells whether the task
    // began on that executor.
    log->push_back(expected && platform::Executor::current() != expected ? "revoked elsewhere" : "revoked");
    auto work = [] {};
    // Puts a wait between the two entries. A clean-up that did not wait for the revocation to
    // finish could then show up before "network done".
    co_await platform::background(work);
    log->push_back("network done");
    co_return accepted;
  }

  Ends ends_;
  std::vector<std::string>& log_;
  platform::Executor* expected_;
};

// The clean-up must run however the revocation went, or a device with no network could not sign
// out locally. The result tells only whether the revocation was accepted: a refusal, a
// std::runtime_error and a missing revoker all give false.
TEST(SessionSignOut, TheCleanUpRunsOnceAfterTheRevocationWhateverItDid) {
  using Ends = ScriptedRevoker::Ends;
  const struct {
    std::optional<Ends> ends;
    bool result;
    std::vector<std::string> log;
  } cases[] = {
      {Ends::accepted, true, {"revoked", "network done", "cleared"}},
      {Ends::refused, false, {"revoked", "network done", "cleared"}},
      {Ends::throws, false, {"cleared"}},
      {std::nullopt, false, {"cleared"}},
  };
  for (const auto& c : cases) {
    TaskRunner runner;
    std::vector<std::string> log;
    std::shared_ptr<SessionRevoking> revoker;
    // With no value the pointer stays null, which SessionSignOut::run takes as having nothing to
    // revoke: it goes straight to the clean-up.
    if (c.ends) revoker = std::make_shared<ScriptedRevoker>(*c.ends, log, nullptr);
    EXPECT_EQ(runner.run(SessionSignOut::run(SessionRevokeReason::user, revoker, nullptr,
                                             [&log] { log.push_back("cleared"); })),
              c.result);
    EXPECT_EQ(log, c.log);
  }
}

// Throws what it was given, from inside its task.
class ThrowingRevoker final : public SessionRevoking {
 public:
  explicit ThrowingRevoker(std::exception_ptr error) : error_(std::move(error)) {}
  platform::Task<bool> revoke(SessionRevokeReason) override { return thrown(error_); }

 private:
  static platform::Task<bool> thrown(std::exception_ptr error) {
    // The co_await makes this function a coroutine. Without it the rethrow would happen at the
    // call to revoke(), not while the task is awaited.
    co_await platform::checkCancellation();
    std::rethrow_exception(error);
  }

  std::exception_ptr error_;
};

// What passes every boundary used to be swallowed here and read as a refused
// revocation.
TEST(SessionSignOut, WhatPassesThroughTheRevokerReachesTheCallerAfterTheCleanUp) {
  // Unlike the std::runtime_error in the test above, these must not be turned into false. The
  // thrown int covers what a handler for std::exception would miss.
  const struct {
    const char* name;
    std::exception_ptr error;
  } cases[] = {
      {"cancellation", std::make_exception_ptr(platform::CancellationError())},
      {"logic error", std::make_exception_ptr(std::logic_error("bug"))},
      {"not a std::exception", std::make_exception_ptr(7)},
  };
  for (const auto& c : cases) {
    TaskRunner runner;
    std::vector<std::string> log;
    std::exception_ptr thrown;
    try {
      (void)runner.run(SessionSignOut::run(SessionRevokeReason::user, std::make_shared<ThrowingRevoker>(c.error),
                                           nullptr, [&log] { log.push_back("cleared"); }));
    } catch (...) {
      thrown = std::current_exception();
    }
    // Two exception_ptr values are equal only when they refer to the same exception object, so
    // this checks that the very exception came through and not one like it.
    EXPECT_EQ(thrown, c.error) << c.name;
    EXPECT_EQ(log, std::vector<std::string>{"cleared"}) << c.name;
  }
}

// The revocation's send ends as cancelled, the shape the transport gives a
// cancelled task's transfer.
TEST_F(SignedInDevice, ASignOutWhoseRevocationIsCancelledClearsAndEndsAsCancelled) {
  const auto transport = std::make_shared<ScriptedTransport>();
  transport->on(revokePath, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    throw platform::CancellationError();
  });
  const ControlPlaneClient cancelled(origin, ControlPlanePins(plane.pins()), transport, nonces, clock);
  std::vector<std::string> log;
  // The clean-up comes before the exception reaches the caller, so a cancelled sign-out still
  // leaves no local session behind. Cancellation is not tried again either: the transport sees 1
  // request.
  EXPECT_THROW((void)runner.run(SessionSignOut::run(SessionRevokeReason::user, revoker("", cancelled), nullptr,
                                                    [&log] { log.push_back("cleared"); })),
               platform::CancellationError);
  EXPECT_EQ(log, std::vector<std::string>{"cleared"});
  EXPECT_EQ(transport->requests().size(), 1u) << "the revocation was sent once";
}

// The owner may let the revoker go before the task revoke() gave has
// started, or while its call is out: the task holds what it uses, sends the
// revocation once and gives its answer (the sanitizer watches the freed
// revoker).
TEST_F(SignedInDevice, TheRevokerMayBeLetGoBeforeItsTaskStartsOrWhileItsCallIsOut) {
  // The first round drops the revoker before the task is started, the second once the request has
  // reached the transport.
  for (const bool callOut : {false, true}) {
    SCOPED_TRACE(callOut ? "while its call is out" : "before the task started");
    const auto transport = std::make_shared<ScriptedTransport>();
    std::promise<void> arrived;
    testing::Gate answer;
    // The handler refers to this round's promise and gate, so the round has to wait for the task
    // before they go out of scope. It reports that the call is out, then holds the answer back
    // until the gate opens.
    transport->on(revokePath, [&](const platform::HTTPRequest&) {
      arrived.set_value();
      EXPECT_TRUE(answer.wait());
      platform::HTTPResponse response;
      // A 204 with no body carries no status word, yet the revocation is expected to give true:
      // the success status is enough.
      response.statusCode = 204;
      return response;
    });
    const ControlPlaneClient scripted(origin, ControlPlanePins(plane.pins()), transport, nonces, clock);
    // This is the only reference the test keeps, so resetting it destroys the revoker unless the
    // task holds on to it.
    std::shared_ptr<SessionRevoking> owned = revoker("", scripted);
    platform::Task<bool> revoking = owned->revoke(SessionRevokeReason::user);
    if (!callOut) owned.reset();
    std::future<bool> revoked = runner.start(std::move(revoking));
    if (callOut) {
      // The wait makes sure the call is really out before the revoker is dropped. Its limit turns
      // a request that never arrives into a failure instead of a hang.
      ASSERT_EQ(arrived.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
      owned.reset();
    }
    // Opened only after the reset, so in the second round the answer comes back when the revoker
    // has already been let go.
    answer.open();
    EXPECT_TRUE(TaskRunner::await(revoked));
    EXPECT_EQ(transport->requests().size(), 1u);
  }
}

// A coroutine of its own, so that the executor can be read right after the co_await, where the
// caller resumes. The revoker and the clean-up are taken by value and so live in the coroutine's
// frame across that wait.
platform::Task<bool> signOutAndComeBack(std::shared_ptr<SessionRevoking> revoker, platform::Executor* isolation,
                                        std::function<void()> clearLocal, platform::Executor** resumedOn) {
  const bool result = co_await SessionSignOut::run(SessionRevokeReason::user, std::move(revoker), isolation,
                                                   std::move(clearLocal));
  *resumedOn = platform::Executor::current();
  co_return result;
}

TEST(SessionSignOut, BothStepsRunOnTheGivenQueueAndTheCallerResumesWhereItWas) {
  platform::MainQueue queue;
  // The queue needs a thread running it, or steps sent to it would never run and the sign-out
  // below would not finish.
  std::thread queueThread([&queue] { queue.run(); });
  TaskRunner runner;
  std::vector<std::string> log;
  platform::Executor* resumedOn = nullptr;
  // Notes where it runs instead of asserting there. The log needs no lock although several threads
  // write to it, because each step starts only after the one before has ended.
  const auto clearLocal = [&log, &queue] {
    log.push_back(platform::Executor::current() == &queue ? "cleared on the queue" : "cleared elsewhere");
  };
  EXPECT_TRUE(runner.run(signOutAndComeBack(std::make_shared<ScriptedRevoker>(ScriptedRevoker::Ends::accepted, log,
                                                                              &queue),
                                            &queue, clearLocal, &resumedOn)));
  // The stop comes first, since join() waits for run() to return, and a std::thread destroyed
  // while still joinable ends the process.
  queue.stop();
  queueThread.join();
  // "revoked", and not "revoked elsewhere", shows that the revocation began on the queue too,
  // before its wait in the background.
  EXPECT_EQ(log, (std::vector<std::string>{"revoked", "network done", "cleared on the queue"}));
  // Running both steps on the queue must not leave the caller there: it goes on where it awaited,
  // on the runner.
  EXPECT_EQ(resumedOn, &runner);
}

// Wire types.

TEST(SessionRevokeWire, TheRequestNeverShowsItsTokenAndReadsBothKeysAsRequired) {
  const SessionRevokeRequest request("secret-refresh-token", SessionRevokeReason::user);
  // The description, debug text, stream output and mirror are separate ways for the token to end
  // up in a log, so each is checked for the redacted form.
  EXPECT_EQ(request.description(), "SessionRevokeRequest(refreshToken: <redacted>, reason: user)");
  EXPECT_EQ(request.debugDescription(), request.description());
  std::ostringstream streamed;
  streamed << request;
  EXPECT_EQ(streamed.str(), request.description());
  const platform::Mirror mirror = request.customMirror();
  EXPECT_EQ(mirror.children, (std::vector<platform::Mirror::Child>{{"refreshToken", "<redacted>"}, {"reason", "user"}}));

  // Only the encoder writes the real token, as the request body needs it. The text is compared
  // whole, which also fixes the key names and their order.
  const std::string written = VeskJSON::encoder().encode(request);
  EXPECT_EQ(written, R"({"refresh_token":"secret-refresh-token","reason":"user"})");
  EXPECT_EQ(VeskJSON::decoder().decode<SessionRevokeRequest>(written), request);
  // A missing key and a null are both refused, so decoding does not yield a request without a
  // token or a reason.
  for (const char* damaged : {R"({"refresh_token":"t"})", R"({"reason":"user"})", R"({"refresh_token":null,"reason":"user"})"}) {
    EXPECT_THROW(VeskJSON::decoder().decode<SessionRevokeRequest>(damaged), platform::json::DecodingError) << damaged;
  }
}

TEST(SessionRevokeWire, StatusAndReasonWordsMatchExactly) {
  // Matching is exact: other capitals or a leading space make an unrecognised status, which keeps
  // the word as it came, so two different unknown words stay unequal.
  EXPECT_EQ(SessionRevokeStatus("revoked"), SessionRevokeStatus::revoked());
  EXPECT_EQ(SessionRevokeStatus("already_revoked"), SessionRevokeStatus::alreadyRevoked());
  EXPECT_EQ(SessionRevokeStatus("ALREADY_REVOKED"), SessionRevokeStatus::unrecognised("ALREADY_REVOKED"));
  EXPECT_EQ(SessionRevokeStatus(" revoked"), SessionRevokeStatus::unrecognised(" revoked"));
  EXPECT_NE(SessionRevokeStatus::unrecognised("a"), SessionRevokeStatus::unrecognised("b"));
  // The word comes from the server, so the description escapes it; a newline in it cannot break a
  // log line in two.
  EXPECT_EQ(SessionRevokeStatus("gone\n").description(), "unrecognised(\"gone\\n\")");
  EXPECT_EQ((SessionRevokeResponse{"already_revoked"}).outcome(), SessionRevokeStatus::alreadyRevoked());
  EXPECT_EQ(rawValue(SessionRevokeReason::user), "user");
  EXPECT_EQ(sessionRevokeReasonFromRawValue("user"), SessionRevokeReason::user);
  // An unknown reason gives no value at all, whereas an unknown status word is kept as
  // unrecognised.
  EXPECT_EQ(sessionRevokeReasonFromRawValue("User"), std::nullopt);
}

// End to end: a device signs in, calls with a due token (refreshed first),
// and signs out.

// GET "/v1/me": the device the stand-in says signed the call.
std::string whoAmI(const ControlPlaneClient& client, const ControlPlaneCredentials& credentials) {
  const platform::HTTPResponse answer = ControlPlaneCall::signedSend(client, "/v1/me", "GET", credentials);
  // Checked before the body is parsed, so a refusal surfaces as its status and not as a JSON error
  // about a missing "device".
  ControlPlaneCall::requireSuccess(answer);
  return nlohmann::json::parse(platform::string(answer.body)).at("device").get<std::string>();
}

TEST(SessionLifecycle, ASignedInDeviceRefreshesCallsAndSignsOut) {
  testing::SignedInRig rig(std::nullopt);
  StandInControlPlane& plane = rig.plane;
  StandInSignIn& signIn = rig.signIn;
  addSessionRevokeRoute(plane, signIn);
  plane.route("GET", "/v1/me", [](StandInControlPlane::Exchange& x) {
    if (!x.requireSignedSession()) return;
    x.answerJSON(200, {{"device", *x.deviceID}});
  });
  // An access token short enough to be due at once.
  signIn.setLifetimes(30, 3600);

  const ControlPlaneOrigin& origin = rig.origin;
  const auto& transport = rig.transport;
  ServerClock& clock = rig.clock;
  const auto& nonces = rig.nonces;
  const auto& store = rig.store;
  const auto& keys = rig.keys;
  const ControlPlaneClient& client = rig.client;
  TaskRunner& runner = rig.runner;

  SignInCoordinator coordinator(AuthClient(origin, transport, clock), store, nonces, keys, signIn.pairingKeyHex(),
                                "1.2.3", "ios", "Desk", "install-1");
  const SignInOutcome signedIn = runner.run(coordinator.signIn(SocialProvider::google, "id-token", "nonce"));
  ASSERT_EQ(signedIn.kind(), SignInOutcome::Kind::signedIn) << signedIn.description();
  // A copy, because the call below replaces the stored session, and the old refresh token is
  // needed to check what became of it.
  const SessionSecrets first = *store->peek();

  // The process's wrapper for the origin, as every signed-in caller gets it.
  const auto make = [&]() -> std::optional<AuthenticatedControlPlane> { return rig.wrapper; };
  // The result is optional, as make's is, so it is checked before the wrapper is copied out of it.
  const std::optional<AuthenticatedControlPlane> shared = SharedControlPlane::plane(origin, make);
  ASSERT_TRUE(shared);
  const AuthenticatedControlPlane wrapper = *shared;

  // perform() obtains a current session through the wrapper before it runs whoAmI with the
  // credentials. As the access token is already due, that means a refresh first, which replaces
  // the refresh token.
  const AuthenticatedOutcome<std::string> called =
      runner.run(SignedInCall::perform<std::string>(wrapper, client, keys->key, whoAmI));
  ASSERT_EQ(called.kind(), AuthenticatedOutcome<std::string>::Kind::success) << called.description();
  EXPECT_EQ(called.value(), first.deviceID);
  const SessionSecrets refreshed = *store->peek();
  EXPECT_NE(refreshed.refreshToken, first.refreshToken) << "the due token was refreshed before the call";
  EXPECT_EQ(signIn.refreshToken(first.refreshToken)->state, StandInSignIn::RefreshState::used);

  const auto revoker =
      std::make_shared<ControlPlaneSessionRevoke>(keys->key, client, wrapper, store);
  platform::MainQueue queue;
  std::thread queueThread([&queue] { queue.run(); });
  // Here the clean-up is what empties the store. The revoker reads the session from that same
  // store, so clearing it any earlier would leave nothing to revoke.
  const bool revoked = runner.run(
      SessionSignOut::run(SessionRevokeReason::user, revoker, &queue, [&store] { store->clear(); }));
  queue.stop();
  queueThread.join();
  EXPECT_TRUE(revoked);
  EXPECT_FALSE(store->peek());
  // The token revoked is the one from the refresh, as that was the stored one at sign-out.
  EXPECT_EQ(signIn.refreshToken(refreshed.refreshToken)->state, StandInSignIn::RefreshState::revoked);
  // The refresher that served the earlier call now reports signed out as well, so it does not go
  // on offering the session it refreshed before.
  EXPECT_EQ(runner.run(wrapper.refresher()->currentSession()), SessionOutcome::signedOut());
}

}  // namespace
}  // namespace vesk
