/*
 * Checks a SessionRefresher through RefresherRig by its outcome, the session left in the store,
 * the nonces and the requests sent. A test puts a session in the rig's store, queues the answers
 * that the scripted transport gives in order, then asks for the current session, which refreshes
 * only when due, or forces a refresh. By default the stored session holds "refresh-0" and the
 * answer rotates it to "refresh-1". The cases run from when a refresh is due and how refusals map
 * to outcomes to stores that fail or are changed by another writer while a request is out.
 */
#include "VeskKit/control_plane/session/SessionRefresher.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/HTTPTransportError.hpp"
#include "tests/VeskKit/control_plane/session/RefresherRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk {
namespace {

using testing::answeredRefreshExpiry;
using testing::at;
using testing::errorBody;
using testing::RefresherRig;
using testing::refreshAnswer;
using testing::refreshedSession;
using testing::refreshPath;
using testing::response;
using testing::rigUnix;
using testing::sessionExpiring;
using testing::StandInControlPlane;
using Kind = platform::HTTPTransportError::Kind;

// The outcome of a refusal by status. `code` stays empty when the body gave no error word, and
// that differs from any word when outcomes are compared.
SessionOutcome server(std::int64_t status, std::optional<std::string> code = std::nullopt) {
  return SessionOutcome::unavailable(SignInFailure::server(status, std::move(code)));
}

TEST(SessionRefresher, AnAccessTokenIsRefreshedOnlyWithinSixtySecondsOfItsExpiry) {
  // The margin is inclusive: 60 s left is due, 61 s is not. A given time replaces the server
  // clock: at 100, an expiry of 160 leaves 60 s and is due, while 161 leaves 61 s. In the last row
  // the refresh token also has only 60 s left (3600 - 3540) and is still used, so the margin does
  // not apply to it.
  const struct {
    double accessIn;
    double refreshIn;
    std::optional<double> reference;  // the time given; none is the server clock's
    bool refreshed;
  } cases[] = {
      {60, 3600, std::nullopt, true},
      {61, 3600, std::nullopt, false},
      {-30, 3600, std::nullopt, true},
      {160, 3600, 100, true},
      {161, 3600, 100, false},
      {3600, 3600, 3540, true},
  };
  for (const auto& c : cases) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(c.accessIn, c.refreshIn);
    rig.store->put(stored);
    rig.scripted->answer(refreshPath, 200, refreshAnswer());
    const std::optional<Date> reference = c.reference ? std::optional(at(*c.reference)) : std::nullopt;
    const SessionOutcome expected = SessionOutcome::active(c.refreshed ? refreshedSession(stored) : stored);
    EXPECT_EQ(rig.current(reference), expected) << c.accessIn << " at " << c.reference.value_or(0);
    EXPECT_EQ(rig.refreshes(), c.refreshed ? 1u : 0u);
    // For the rows without a refresh this also shows that the stored item was left as it was.
    EXPECT_EQ(rig.store->peek(), expected.session());
  }
}

TEST(SessionRefresher, AnExpiredRefreshTokenSignsOutWithoutARequestAndKeepsTheItem) {
  const struct {
    double refreshIn;
    std::optional<double> reference;
  } cases[] = {{0, std::nullopt}, {-1, std::nullopt}, {100, 100}};
  // Expiry is inclusive here as well: a refresh token that ends exactly at the time asked about, 0
  // on the server clock or 100 at 100, is already expired. The access token ended 10 s before, so
  // a refresh would otherwise be due in each row.
  for (const auto& c : cases) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(-10, c.refreshIn);
    rig.store->put(stored);
    const std::optional<Date> reference = c.reference ? std::optional(at(*c.reference)) : std::nullopt;
    EXPECT_EQ(rig.current(reference), SessionOutcome::signedOut()) << c.refreshIn;
    // A forced refresh judges by the server clock alone.
    if (!c.reference) {
      EXPECT_EQ(rig.forced(), SessionOutcome::signedOut()) << c.refreshIn;
    }
    EXPECT_EQ(rig.refreshes(), 0u);
    EXPECT_EQ(rig.store->peek(), stored);
    // The outcome is worked out from the dates on each call; signing out this way does not delete
    // the item.
    EXPECT_EQ(rig.store->clears, 0);
  }
}

TEST(SessionRefresher, NoSessionSignsOutAndAnUnreadableStoreIsUnavailable) {
  RefresherRig rig;
  EXPECT_EQ(rig.current(), SessionOutcome::signedOut());
  EXPECT_EQ(rig.forced(), SessionOutcome::signedOut());
  rig.store->put(sessionExpiring(-10, 3600));
  rig.store->refuseLoad = true;
  // A store that cannot be read is kept apart from an empty one: reporting it as signed out would
  // end a session that may still be there once the store can be read again.
  const SessionOutcome notStored = SessionOutcome::unavailable(SignInFailure::sessionNotStored());
  EXPECT_EQ(rig.current(), notStored);
  EXPECT_EQ(rig.forced(), notStored);
  EXPECT_EQ(rig.refreshes(), 0u);
}

TEST(SessionRefresher, AMissingDeviceKeyIsUnavailableAndSendsNothing) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  // The request has to be signed with the device key, so a missing key stops the refresh before
  // anything is sent. The refresh token is not spent and the stored session can be refreshed once
  // the key is back.
  rig.keys->broken = true;
  EXPECT_EQ(rig.current(), SessionOutcome::unavailable(SignInFailure::deviceKeyUnavailable()));
  EXPECT_EQ(rig.forced(), SessionOutcome::unavailable(SignInFailure::deviceKeyUnavailable()));
  EXPECT_EQ(rig.refreshes(), 0u);
  EXPECT_EQ(rig.store->peek(), stored);
}

TEST(SessionRefresher, TheRefreshIsSignedWithTheStoredNonceAndServerTimeAndCarriesNoBearer) {
  RefresherRig rig(-30);  // the device clock is 30 s behind the server
  // Teaches the clock the server's time, 30 s ahead of the device. The timestamp checked below
  // must then be rigUnix; one taken from the device clock would read rigUnix - 30.
  rig.clock.learn(at(0));
  rig.store->put(sessionExpiring(10, 3600));
  rig.nonces->store("nonce-0", 60, Date::now());
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  ASSERT_EQ(rig.current().kind(), SessionOutcome::Kind::active);

  const auto requests = rig.scripted->requests();
  ASSERT_EQ(requests.size(), 1u);
  const platform::HTTPRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(platform::string(*sent.body), R"({"refresh_token":"refresh-0"})");
  EXPECT_EQ(sent.headers.value("X-Vesk-Nonce"), "nonce-0");
  EXPECT_EQ(sent.headers.value("X-Vesk-Timestamp"), std::to_string(rigUnix));
  EXPECT_FALSE(sent.headers.value("Authorization"));
}

TEST(SessionRefresher, TheNewAccessTokenLivesNineHundredSecondsFromTheServerTimeReadAfterTheAnswer) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  // The answer's date moves the server clock 300 s ahead; its expires_at,
  // earlier than the access token's own expiry, is the refresh expiry.
  rig.scripted->answer(refreshPath, 200, refreshAnswer("access-1", "refresh-1", "2027-01-01T00:01:00Z", "nonce-1", 45),
                        {{"Date", StandInControlPlane::httpDate(rigUnix + 300)}});
  // The lifetime counts from the server time learned from the answer itself: 300 + 900 = 1200. The
  // time before the request would give 900. The refresh expiry is the answer's expires_at, one
  // minute past rigUnix, hence at(60).
  const SessionSecrets expected{"access-1", "refresh-1", at(1200), at(60), "user-1", "device-1"};
  EXPECT_EQ(rig.current(at(0)), SessionOutcome::active(expected));
  EXPECT_EQ(rig.store->peek(), expected);
  EXPECT_EQ(rig.nonces->consume(Date::now()), "nonce-1") << "the applied answer's nonce is kept";
}

TEST(SessionRefresher, RefusalsMapByWordAndStatusAndOnlyDeadSessionWordsDiscard) {
  // These words say that the refresh token or the device is finished for good, so the stored
  // session is worth nothing and is deleted.
  const std::string dead[] = {"invalid_refresh_token", "token_reused", "token_revoked", "token_expired",
                              "device_revoked"};
  struct Case {
    int status;
    std::string body;
    SessionOutcome expected;
    bool discarded;
  };
  std::vector<Case> cases;
  // Each word is tried with two statuses, because the word decides and not the 401.
  for (const std::string& word : dead) {
    cases.push_back({401, errorBody(word), SessionOutcome::signedOut(), true});
    cases.push_back({400, errorBody(word), SessionOutcome::signedOut(), true});
  }
  // The near misses: "invalid_token" is not a dead-session word, and the match is case-sensitive,
  // so "Token_Revoked" is passed on as an ordinary refusal. An empty or HTML body yields no word,
  // only the status. A 200 without the expected fields counts as unreachable, and a 302 is
  // reported like any other refusal. The session is kept in all of these.
  cases.push_back({401, errorBody("invalid_token"), server(401, "invalid_token"), false});
  cases.push_back({401, errorBody("Token_Revoked"), server(401, "Token_Revoked"), false});
  cases.push_back({401, "", server(401), false});
  cases.push_back({429, errorBody("rate_limited"), server(429, "rate_limited"), false});
  cases.push_back({503, "<html>busy</html>", server(503), false});
  cases.push_back({200, R"({"jwt":"a"})", SessionOutcome::unavailable(SignInFailure::unreachable()), false});
  cases.push_back({302, "", server(302), false});

  for (const Case& c : cases) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(10, 3600);
    rig.store->put(stored);
    // A nonce the pipeline captured while the refresh was out.
    rig.scripted->on(refreshPath, [&](const platform::HTTPRequest&) {
      // Stored from inside the handler, so it arrives after the request was built. A discard must
      // therefore clear the nonces after the answer, or this one would outlive the session it came
      // with.
      rig.nonces->store("captured", 60, Date::now());
      return response(c.status, c.body);
    });
    EXPECT_EQ(rig.current(), c.expected) << c.status << " " << c.body;
    EXPECT_EQ(rig.refreshes(), 1u);
    if (c.discarded) {
      EXPECT_FALSE(rig.store->peek()) << c.body;
      EXPECT_FALSE(rig.nonces->hasUsableNonce(Date::now())) << c.body;
    } else {
      EXPECT_EQ(rig.store->peek(), stored) << c.body;
      // A refusal that leaves the session alone leaves its nonces alone too, ready for the next
      // request.
      EXPECT_TRUE(rig.nonces->hasUsableNonce(Date::now())) << c.body;
    }
  }
}

TEST(SessionRefresher, ASkewRefusalCarriesTheLearnedOffsetRoundedHalfAwayFromZero) {
  // The offset is the server's date minus the device clock. HTTP dates carry whole seconds, so the
  // fraction comes from the device: 90 - (-0.5) = 90.5 gives 91, -90 - 0.5 = -90.5 gives -91, and
  // 90 + 0.4 = 90.4 gives 90. The negative half matters: rounding halves upward would give -90
  // there.
  const struct {
    double deviceOffset;
    std::optional<std::int64_t> serverDate;  // relative to rigUnix
    std::optional<std::int64_t> expected;
  } cases[] = {
      {-0.5, 90, 91},    // offset 90.5
      {0.5, -90, -91},   // offset -90.5
      {-0.4, 90, 90},    // offset 90.4
      {0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    RefresherRig rig(c.deviceOffset);
    rig.store->put(sessionExpiring(10, 3600));
    std::vector<std::pair<std::string, std::string>> headers;
    // Without a Date header there is nothing to learn an offset from, and the failure carries
    // none.
    if (c.serverDate) headers.emplace_back("Date", StandInControlPlane::httpDate(rigUnix + *c.serverDate));
    rig.scripted->answer(refreshPath, 401, errorBody("dpop_skew_exceeded"), headers);
    EXPECT_EQ(rig.current(at(0)), SessionOutcome::unavailable(SignInFailure::clockSkew(c.expected)))
        << c.deviceOffset;
  }
}

TEST(SessionRefresher, TransportFailuresAreUnreachableNeverOffline) {
  // The offline kind is in the list because it maps to unreachable like the rest. None of these
  // failures says anything about the refresh token, so the session stays for a later try.
  for (const Kind kind : {Kind::offline, Kind::unreachable, Kind::timedOut, Kind::tls, Kind::pinRefused}) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(10, 3600);
    rig.store->put(stored);
    rig.scripted->fail(refreshPath, kind);
    EXPECT_EQ(rig.current(), SessionOutcome::unavailable(SignInFailure::unreachable()));
    EXPECT_EQ(rig.store->peek(), stored);
  }
}

TEST(SessionRefresher, ARefusalWithARecoveryNonceIsSentOnceMoreWithThatNonce) {
  const struct {
    std::string name;
    platform::HTTPResponse first;
    // Empty has two meanings, told apart by the first answer's nonce: with a usable nonce the
    // second request fails in transport, without one no second request is sent.
    std::optional<platform::HTTPResponse> second;
    SessionOutcome expected;
    bool discarded;
  } cases[] = {
      {"recovered", response(401, errorBody("invalid_nonce"), {{"X-Vesk-Server-Nonce", "recover-1"}}),
       response(200, refreshAnswer()), SessionOutcome::active(refreshedSession(sessionExpiring(10, 3600))), false},
      {"second refusal final", response(401, errorBody("invalid_nonce"), {{"X-Vesk-Server-Nonce", "recover-1"}}),
       response(401, errorBody("invalid_nonce"), {{"X-Vesk-Server-Nonce", "recover-2"}}),
       server(401, "invalid_nonce"), false},
      {"dead word then success", response(401, errorBody("token_revoked"), {{"X-Vesk-Server-Nonce", "recover-1"}}),
       response(200, refreshAnswer()), SessionOutcome::active(refreshedSession(sessionExpiring(10, 3600))), false},
      {"dead word on the second", response(401, errorBody("invalid_nonce"), {{"X-Vesk-Server-Nonce", "recover-1"}}),
       response(401, errorBody("token_revoked")), SessionOutcome::signedOut(), true},
      {"transport error on the second", response(401, errorBody("invalid_nonce"), {{"X-Vesk-Server-Nonce", "r"}}),
       std::nullopt, SessionOutcome::unavailable(SignInFailure::unreachable()), false},
      {"empty nonce", response(401, errorBody("token_revoked"), {{"X-Vesk-Server-Nonce", ""}}), std::nullopt,
       SessionOutcome::signedOut(), true},
  };
  for (const auto& c : cases) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(10, 3600);
    rig.store->put(stored);
    const platform::HTTPResponse first = c.first;
    rig.scripted->on(refreshPath, [first](const platform::HTTPRequest&) { return first; });
    const std::optional<std::string> recovery = first.headers.value("X-Vesk-Server-Nonce");
    // A header that is present but empty does not count as a recovery nonce, so the first refusal
    // stands and its dead word takes effect.
    const bool retried = recovery && !recovery->empty();
    if (c.second) {
      const platform::HTTPResponse second = *c.second;
      rig.scripted->on(refreshPath, [second](const platform::HTTPRequest&) { return second; });
    } else if (retried) {
      // The retry must meet a scripted failure here, since the only other answer was used up by
      // the first request.
      rig.scripted->fail(refreshPath);
    }
    EXPECT_EQ(rig.current(), c.expected) << c.name;
    const auto requests = rig.scripted->requests();
    // An assertion and not an expectation, because requests[1] is read next.
    ASSERT_EQ(requests.size(), retried ? 2u : 1u) << c.name;
    if (retried) {
      EXPECT_EQ(requests[1].headers.value("X-Vesk-Nonce"), recovery) << c.name;
    }
    EXPECT_EQ(!rig.store->peek(), c.discarded) << c.name;
  }
}

TEST(SessionRefresher, ASessionWrittenWhileTheRequestWasOutWinsOverTheAnswer) {
  const SessionSecrets old = sessionExpiring(10, 3600);
  const SessionSecrets newer = sessionExpiring(3600, 7200, "refresh-other");
  // Its access token is good for an hour but its refresh token has already expired, and that alone
  // makes it a signed-out session.
  const SessionSecrets deadNewer = sessionExpiring(3600, -1, "refresh-other");
  const struct {
    std::string name;
    std::optional<SessionSecrets> writtenMeanwhile;
    bool unreadable;
    SessionOutcome expected;
    std::optional<SessionSecrets> storedAfter;
    bool nonceKept;
  } cases[] = {
      {"replaced", newer, false, SessionOutcome::active(newer), newer, false},
      {"removed", std::nullopt, false, SessionOutcome::signedOut(), std::nullopt, false},
      {"replaced by an unrecoverable one", deadNewer, false, SessionOutcome::signedOut(), deadNewer, false},
      {"unreadable", old, true, SessionOutcome::active(refreshedSession(old)), refreshedSession(old), true},
  };
  for (const auto& c : cases) {
    RefresherRig rig;
    rig.store->put(old);
    rig.scripted->on(refreshPath, [&](const platform::HTTPRequest&) {
      // Written from inside the handler, after the refresher took the old session and before it
      // sees the answer, which is the window these cases are about.
      rig.store->put(c.writtenMeanwhile);
      // Stays set when the handler returns, so the refresher's read after the answer is the one
      // refused.
      rig.store->refuseLoad = c.unreadable;
      return response(200, refreshAnswer());
    });
    EXPECT_EQ(rig.current(), c.expected) << c.name;
    rig.store->refuseLoad = false;
    EXPECT_EQ(rig.store->peek(), c.storedAfter) << c.name;
    EXPECT_EQ(rig.nonces->hasUsableNonce(Date::now()), c.nonceKept) << c.name;
  }
}

TEST(SessionRefresher, ADeadSessionWordSparesANewerLiveSessionWrittenMeanwhile) {
  RefresherRig rig;
  const SessionSecrets newer = sessionExpiring(3600, 7200, "refresh-other");
  rig.store->put(sessionExpiring(10, 3600));
  rig.nonces->store("unused", 60, Date::now());
  rig.scripted->on(refreshPath, [&](const platform::HTTPRequest&) {
    // The refusal concerns "refresh-0", the token that was sent. The store now holds
    // "refresh-other", so the word says nothing about it, and neither the session nor the nonces
    // may be cleared.
    rig.store->put(newer);
    rig.nonces->store("captured", 60, Date::now());
    return response(401, errorBody("token_reused"));
  });
  EXPECT_EQ(rig.current(), SessionOutcome::active(newer));
  EXPECT_EQ(rig.store->peek(), newer);
  EXPECT_EQ(rig.store->clears, 0);
  EXPECT_TRUE(rig.nonces->hasUsableNonce(Date::now()));
}

TEST(SessionRefresher, ADeadSessionThatCannotBeDeletedIsLeftUnrecoverable) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  // Only the deletion is refused; saving still works, and that is the way out checked below.
  rig.store->refuseClear = true;
  rig.scripted->answer(refreshPath, 401, errorBody("device_revoked"));
  EXPECT_EQ(rig.current(), SessionOutcome::signedOut());
  ASSERT_TRUE(rig.store->peek());
  // The fallback overwrites the item with a refresh expiry at the Unix epoch. The next call finds
  // an expired refresh token and signs out without a request, even though the access token's own
  // date has not passed.
  EXPECT_EQ(rig.store->peek()->refreshExpiresAt, Date::fromUnixSeconds(0));
  EXPECT_EQ(rig.current(), SessionOutcome::signedOut());
  EXPECT_EQ(rig.refreshes(), 1u);
}

// The refresh spent the stored refresh token: dropping the answer because
// the store refused it would leave only a spent token, and sign the user out
// at the next refresh.
TEST(SessionRefresher, ARefreshedSessionTheStoreRefusesIsHandedOutAndSavedOnALaterCall) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  const SessionSecrets refreshed = refreshedSession(stored);
  rig.store->put(stored);
  // Refuses each save until it is reset, so the refreshed session lives only in the refresher.
  rig.store->refuseSave = true;
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed));
  EXPECT_EQ(rig.store->peek(), stored) << "the old item is kept";
  // The nonce came with an answer that was applied, so it is kept whether or not the session could
  // be saved.
  EXPECT_EQ(rig.nonces->consume(Date::now()), "nonce-1");

  // Still refused: the refreshed session stands in for the stored one, also
  // when the store cannot be read.
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed));
  rig.store->refuseLoad = true;
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed));
  rig.store->refuseLoad = false;
  // The stored session is still due for a refresh by its dates. One request after three calls
  // shows that the kept session was judged instead.
  EXPECT_EQ(rig.refreshes(), 1u);
  EXPECT_EQ(rig.store->peek(), stored);

  rig.store->refuseSave = false;
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed));
  EXPECT_EQ(rig.store->peek(), refreshed) << "saved by the later call";
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(SessionRefresher, ARefreshTokenSpentByARefreshWhoseSessionWasNotSavedIsNeverSentAgain) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  // The store holds "refresh-0" throughout, so a refresh that took its token from there would send
  // it three times.
  rig.store->refuseSave = true;
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  rig.scripted->answer(refreshPath, 200, refreshAnswer("access-2", "refresh-2"));
  rig.scripted->answer(refreshPath, 200, refreshAnswer("access-3", "refresh-3"));
  ASSERT_EQ(rig.current().kind(), SessionOutcome::Kind::active);
  ASSERT_EQ(rig.forced().kind(), SessionOutcome::Kind::active);
  const SessionOutcome third = rig.forced();
  ASSERT_EQ(third.kind(), SessionOutcome::Kind::active);
  EXPECT_EQ(third.session()->refreshToken, "refresh-3");

  std::vector<std::string> sent;
  for (const auto& request : rig.scripted->requests()) sent.push_back(platform::string(*request.body));
  // Each refresh sends the token that the one before it returned, although none of those sessions
  // reached the store.
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"refresh_token":"refresh-0"})", R"({"refresh_token":"refresh-1"})",
                                            R"({"refresh_token":"refresh-2"})"}));
  EXPECT_EQ(rig.store->peek(), stored);
  rig.store->refuseSave = false;
  EXPECT_EQ(rig.current(), third);
  // Once saves work the latest session is written; the ones between were replaced while waiting.
  EXPECT_EQ(rig.store->peek(), third.session());
}

// Answers the next `count` refresh requests as the control plane does: a
// refresh token "refresh-N" is good once and rotates to "refresh-N+1"; a
// spent one is refused as reused, which signs the device out.
void answerAsTheServer(RefresherRig& rig, int count) {
  // Shared by all the handlers queued below, as each answers one request and has to know the
  // tokens the earlier ones took.
  auto spent = std::make_shared<std::set<std::string>>();
  for (int i = 0; i < count; ++i) {
    rig.scripted->on(refreshPath, [spent](const platform::HTTPRequest& request) {
      const std::string token = nlohmann::json::parse(platform::string(*request.body)).at("refresh_token");
      // The insert fails for a token already in the set, which is how a second use is noticed.
      if (!spent->insert(token).second) return response(401, errorBody("token_reused"));
      // Takes the number after the dash: "refresh-0" gives 0, then 1, so the answer holds
      // "access-1" and "refresh-1". A token without a number there, such as "refresh-other", would
      // make std::stoi throw, so tests using this script must keep to numbered tokens.
      const std::string next = std::to_string(std::stoi(token.substr(token.find('-') + 1)) + 1);
      return response(200, refreshAnswer("access-" + next, "refresh-" + next));
    });
  }
}

// The rotated session is recorded before it is saved: whatever the save
// throws, a failure or what passes through, the next call is active on the
// rotated session and the spent token never goes out again.
TEST(SessionRefresher, ARotatedSessionSurvivesWhateverItsFirstSaveThrows) {
  const struct {
    std::string name;
    std::exception_ptr error;
    // True for errors that leave the call as they are. A runtime_error is taken as an ordinary
    // refused save, and the call still returns the session.
    bool passesThrough;
  } cases[] = {
      {"logic_error", std::make_exception_ptr(std::logic_error("store bug")), true},
      {"invalid_argument", std::make_exception_ptr(std::invalid_argument("store bug")), true},
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), true},
      {"runtime_error", std::make_exception_ptr(std::runtime_error("keychain locked")), false},
  };
  for (const auto& c : cases) {
    RefresherRig rig;
    const SessionSecrets stored = sessionExpiring(10, 3600);
    const SessionSecrets refreshed = refreshedSession(stored);
    rig.store->put(stored);
    // Armed for one save only, so the retry made by the next call succeeds.
    rig.store->throwOnNextSave(c.error);
    // Two requests are expected. The spare answer lets a stray third one complete and show up in
    // the list of sent tokens.
    answerAsTheServer(rig, 3);

    std::exception_ptr thrown;
    try {
      // The outcome is compared only when the call returns; when it throws, the catch below
      // records the error for the check against `passesThrough`.
      EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed)) << c.name;
    } catch (...) {
      thrown = std::current_exception();
    }
    EXPECT_EQ(thrown != nullptr, c.passesThrough) << c.name << ": only what passes through ends the call";
    EXPECT_EQ(rig.store->peek(), stored) << c.name;

    // The next call goes on as if the save had been refused: the rotated
    // session stands in for the stored one, whose save it tries again.
    EXPECT_EQ(rig.current(), SessionOutcome::active(refreshed)) << c.name;
    EXPECT_EQ(rig.store->peek(), refreshed) << c.name;
    const SessionOutcome forced = rig.forced();
    ASSERT_EQ(forced.kind(), SessionOutcome::Kind::active) << c.name << ": " << forced;
    // "refresh-2" can only come from sending "refresh-1", so the forced refresh used the rotated
    // token and not the spent one.
    EXPECT_EQ(forced.session()->refreshToken, "refresh-2") << c.name;

    std::vector<std::string> sent;
    for (const auto& request : rig.scripted->requests()) sent.push_back(platform::string(*request.body));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"refresh_token":"refresh-0"})", R"({"refresh_token":"refresh-1"})"}))
        << c.name;
  }
}

// The store's read after the answer (to see whether another writer came
// first) is the refresh's last chance to drop the answer: one that throws
// what passes through keeps it all the same.
TEST(SessionRefresher, ARotatedSessionSurvivesAReadAfterTheAnswerThatThrows) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  rig.store->afterRead = [](int number) {
    // The first read picks up the due session; the second is the one made after the answer, when
    // "refresh-0" is already spent.
    if (number == 2) throw std::logic_error("store bug");
  };
  answerAsTheServer(rig, 2);
  EXPECT_THROW((void)rig.current(), std::logic_error);
  // The store still holds the old, due session at this point. Getting the rotated one without a
  // second request means that it was already kept when the error left the first call.
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshedSession(stored)));
  EXPECT_EQ(rig.store->peek(), refreshedSession(stored));
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(SessionRefresher, AnUnsavedSessionGivesWayToAnotherWritersSessionOrToASignOut) {
  const SessionSecrets newer = sessionExpiring(3600, 7200, "refresh-other");
  // Two ways the store can change while an unsaved session waits: another writer puts its own
  // session there, or the item is removed, as on a sign-out elsewhere.
  for (const std::optional<SessionSecrets>& written : {std::optional(newer), std::optional<SessionSecrets>()}) {
    RefresherRig rig;
    rig.store->put(sessionExpiring(10, 3600));
    rig.store->refuseSave = true;
    rig.scripted->answer(refreshPath, 200, refreshAnswer());
    ASSERT_EQ(rig.current().kind(), SessionOutcome::Kind::active);
    rig.store->put(written);
    EXPECT_EQ(rig.current(), written ? SessionOutcome::active(newer) : SessionOutcome::signedOut());
    // The check is repeated with saves allowed, for only now could a leftover unsaved session be
    // written over the other writer's change.
    rig.store->refuseSave = false;
    EXPECT_EQ(rig.current(), written ? SessionOutcome::active(newer) : SessionOutcome::signedOut());
    EXPECT_EQ(rig.store->peek(), written) << "the refreshed session is never saved over it";
    EXPECT_EQ(rig.refreshes(), 1u);
  }
}

// A wipe that fails leaves a session whose access token may still work: the
// device is not reported signed out, and each later read wipes it again.
TEST(SessionRefresher, ADeadSessionThatCannotBeWipedIsUnavailableUntilAWipeSucceeds) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  rig.store->refuseClear = true;
  // With saves refused as well, the fallback of overwriting the item with an expired one is closed
  // too, and the dead session stays in the store unchanged.
  rig.store->refuseSave = true;
  rig.scripted->answer(refreshPath, 401, errorBody("token_revoked"));
  const SessionOutcome notStored = SessionOutcome::unavailable(SignInFailure::sessionNotStored());
  EXPECT_EQ(rig.current(), notStored);
  EXPECT_EQ(rig.store->peek(), stored);
  EXPECT_EQ(rig.current(), notStored);
  // Forcing does not get round it: the refresher remembers that this session is dead and tries the
  // wipe instead of a request.
  EXPECT_EQ(rig.forced(), notStored);
  EXPECT_EQ(rig.refreshes(), 1u) << "a dead refresh token is never sent again";

  // Saves are still refused, so it is the deletion alone that ends the unavailable state.
  rig.store->refuseClear = false;
  EXPECT_EQ(rig.current(), SessionOutcome::signedOut());
  EXPECT_FALSE(rig.store->peek());
  EXPECT_EQ(rig.refreshes(), 1u);

  // A session written later with the same store is taken as it is.
  rig.store->put(sessionExpiring(3600, 7200, "refresh-new"));
  // The dead mark belongs to the old session and not to the store. This one has an hour left on
  // its access token, so it is handed out without a request.
  EXPECT_EQ(rig.current(), SessionOutcome::active(sessionExpiring(3600, 7200, "refresh-new")));
}

TEST(SessionRefresher, ForceRefreshRefreshesATokenThatStillLooksGood) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(3000, 3600);
  rig.store->put(stored);
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  // With 3000 s left, far outside the 60 s margin, a plain call sends nothing and leaves the
  // single scripted answer for the forced one.
  EXPECT_EQ(rig.current(), SessionOutcome::active(stored));
  EXPECT_EQ(rig.forced(), SessionOutcome::active(refreshedSession(stored)));
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(SessionRefresher, PresentableIsAboutTheRefreshTokenOnly) {
  const Date now = at(0);
  EXPECT_FALSE(SessionRefresher::isPresentable(std::nullopt, now));
  // An access token that ended 100 s ago does not matter while the refresh token has a second
  // left. The reverse, an hour of access with a refresh token ending exactly now, is not
  // presentable.
  EXPECT_TRUE(SessionRefresher::isPresentable(sessionExpiring(-100, 1), now));
  EXPECT_FALSE(SessionRefresher::isPresentable(sessionExpiring(3600, 0), now));
}

TEST(SessionOutcome, DescriptionsNeverShowATokenAndEqualityComparesPayloads) {
  const SessionSecrets session = sessionExpiring(10, 20);
  const std::string text = SessionOutcome::active(session).description();
  EXPECT_EQ(text.find("access-0"), std::string::npos);
  EXPECT_EQ(text.find("refresh-0"), std::string::npos);
  EXPECT_EQ(SessionOutcome::unavailable(SignInFailure::offline()).description(), "unavailable(offline)");
  EXPECT_EQ(SessionOutcome::signedOut().description(), "signedOut");
  // The two sessions differ by one second of refresh expiry and nothing else, so equality must
  // compare the whole payload and not just the kind.
  EXPECT_NE(SessionOutcome::active(session), SessionOutcome::active(sessionExpiring(10, 21)));
  EXPECT_NE(server(401), server(401, "x"));
  EXPECT_NE(SessionOutcome::signedOut(), SessionOutcome::unavailable(SignInFailure::unreachable()));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

using testing::refreshAnswer;
using testing::RefresherRig;
using testing::refreshPath;
using testing::sessionExpiring;

// A refresh that ends by throwing what passes through (a programming error
// here; a cancellation when the refresher goes) reaches the callers that
// joined it, and the next call starts a refresh of its own rather than
// joining the ended one for good.
TEST(SessionRefresher, ARefreshThatThrowsLetsTheNextOneIn) {
  RefresherRig rig;
  rig.store->put(sessionExpiring(10, 3600));
  // The error is a logic_error and not a transport failure, so it is not turned into an
  // unreachable outcome but reaches the caller as it is.
  rig.scripted->on(refreshPath, [](const platform::HTTPRequest&) -> platform::HTTPResponse {
    throw std::logic_error("a bug on the way");
  });
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_THROW((void)rig.current(), std::logic_error);
  const SessionOutcome next = rig.current();
  EXPECT_EQ(next.kind(), SessionOutcome::Kind::active) << next;
  // The request that threw is counted too. The second one shows that the ended refresh was cleared
  // away and not left for later callers to join.
  EXPECT_EQ(rig.refreshes(), 2u);
}

}  // namespace
}  // namespace vesk
