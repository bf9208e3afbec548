// The refresher's one refresh in flight, driven step by step: the refresh
// request is held at the transport by a gate, callers are let in while it is
// out, and only then is the answer released.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

#include "VeskKit/control_plane/session/SessionRefresher.hpp"
#include "platform/core/MainQueue.hpp"
#include "tests/VeskKit/control_plane/session/RefresherRig.hpp"

namespace vesk {
namespace {

using testing::Gate;
using testing::RefresherRig;
using testing::refreshAnswer;
using testing::refreshedSession;
using testing::refreshPath;
using testing::response;
using testing::sessionExpiring;
using testing::TaskRunner;

// A refresh answer held until `release` opens; `sent` opens when the
// request has reached the transport.
void holdRefresh(RefresherRig& rig, Gate& sent, Gate& release, platform::HTTPResponse answer) {
  rig.scripted->on(refreshPath, [&sent, &release, answer](const platform::HTTPRequest&) {
    sent.open();
    release.wait();
    return answer;
  });
}

// One caller of many: waits for the session (forced or not) and hands it on.
platform::Task<> callFor(SessionRefresher& refresher, bool force, std::shared_ptr<std::promise<SessionOutcome>> out) {
  std::optional<SessionOutcome> outcome;
  if (force) {
    outcome = co_await refresher.forceRefresh();
  } else {
    outcome = co_await refresher.currentSession();
  }
  out->set_value(*outcome);
}

TEST(SessionRefresherConcurrency, TenCallersDuringOneRefreshShareItsOneRequestAndOutcome) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  // Saving fails, so the store keeps the old, due session; a forcing caller
  // that missed the refresh would send a second request (which the script
  // has no answer for): only joining gives all ten the same outcome.
  rig.store->refuseSave = true;
  Gate sent, release;
  holdRefresh(rig, sent, release, response(200, refreshAnswer()));

  std::future<SessionOutcome> first = rig.runner.start(rig.refresher->currentSession());
  ASSERT_TRUE(sent.wait());

  // Nine more, some forcing, on a queue this thread steps: once it is idle,
  // each of them waits on the refresh in flight.
  platform::MainQueue queue;
  std::vector<std::future<SessionOutcome>> joined;
  for (int i = 0; i < 9; ++i) {
    auto promise = std::make_shared<std::promise<SessionOutcome>>();
    joined.push_back(promise->get_future());
    platform::spawn(queue, callFor(*rig.refresher, i % 3 == 0, promise));
  }
  queue.runUntilIdle();
  for (auto& future : joined) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "waits for the refresh";
  }

  release.open();
  std::thread queueThread([&queue] { queue.run(); });
  const SessionOutcome outcome = TaskRunner::await(first);
  EXPECT_EQ(outcome, SessionOutcome::active(refreshedSession(stored)));
  for (auto& future : joined) EXPECT_EQ(TaskRunner::await(future), outcome);
  queue.stop();
  queueThread.join();
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(SessionRefresherConcurrency, TenCallersOnTheirOwnThreadsSendOneRequest) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  Gate sent, release;
  holdRefresh(rig, sent, release, response(200, refreshAnswer()));

  std::vector<std::unique_ptr<TaskRunner>> runners;
  std::vector<std::future<SessionOutcome>> outcomes;
  for (int i = 0; i < 10; ++i) {
    runners.push_back(std::make_unique<TaskRunner>());
    outcomes.push_back(runners.back()->start(rig.refresher->currentSession()));
  }
  ASSERT_TRUE(sent.wait());
  release.open();
  for (auto& future : outcomes) {
    EXPECT_EQ(TaskRunner::await(future), SessionOutcome::active(refreshedSession(stored)));
  }
  EXPECT_EQ(rig.refreshes(), 1u);
  EXPECT_EQ(rig.store->peek(), refreshedSession(stored));
}

TEST(SessionRefresherConcurrency, AReaderHeldPastARefreshReadsTheStoreAgainRatherThanSendTheSpentToken) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  // A second refresh would be refused as a reused token, discarding the
  // session.
  rig.scripted->answer(refreshPath, 401, testing::errorBody("token_reused"));

  // The first reader takes the due session and is held there.
  Gate readerHeld, readerGoes;
  rig.store->afterRead = [&](int number) {
    if (number != 1) return;
    readerHeld.open();
    readerGoes.wait();
  };
  TaskRunner other;
  std::future<SessionOutcome> held = other.start(rig.refresher->currentSession());
  ASSERT_TRUE(readerHeld.wait());

  // Meanwhile another caller refreshes: the stored token is spent.
  const SessionOutcome refreshed = rig.current();
  EXPECT_EQ(refreshed, SessionOutcome::active(refreshedSession(stored)));

  readerGoes.open();
  EXPECT_EQ(TaskRunner::await(held), refreshed);
  EXPECT_EQ(rig.refreshes(), 1u);
  EXPECT_EQ(rig.store->peek(), refreshedSession(stored));
}

platform::Task<int> nothing() { co_return 0; }

// The caller that started the refresh stops waiting when its task is
// cancelled, but the refresh is still out with the stored token: a caller
// arriving then joins it rather than send that token a second time.
TEST(SessionRefresherConcurrency, ACancelledStarterLeavesAtOnceAndTheNextCallerJoinsTheSameRefresh) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  Gate sent, release;
  holdRefresh(rig, sent, release, response(200, refreshAnswer()));
  // A second request would be refused as a reused token, signing out.
  rig.scripted->answer(refreshPath, 401, testing::errorBody("token_reused"));

  auto [starter, started] = rig.runner.startCancellable(rig.refresher->currentSession());
  ASSERT_TRUE(sent.wait());
  starter.cancel();
  EXPECT_THROW((void)TaskRunner::await(started), platform::CancellationError) << "while the request is still out";

  std::future<SessionOutcome> next = rig.runner.start(rig.refresher->currentSession());
  rig.runner.run(nothing());  // the runner has taken the caller as far as it goes
  EXPECT_EQ(next.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "it waits for the refresh";
  release.open();
  EXPECT_EQ(TaskRunner::await(next), SessionOutcome::active(refreshedSession(stored)));
  EXPECT_EQ(rig.refreshes(), 1u);
  EXPECT_EQ(rig.store->peek(), refreshedSession(stored)) << "the refresh is applied for those who waited";
}

platform::Task<> catching(platform::Task<SessionOutcome> task, std::exception_ptr* error) {
  try {
    (void)co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
}

// A caller cancelled before it could start the refresh its session needs
// starts none (it would spend the refresh token for no one); the next caller
// refreshes as usual. On a queue this thread steps, so that a refresh it
// had started would have run to its end before the checks.
TEST(SessionRefresherConcurrency, ACancelledCallerStartsNoRefresh) {
  RefresherRig rig;
  const SessionSecrets stored = sessionExpiring(10, 3600);
  rig.store->put(stored);
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  platform::MainQueue queue;
  std::exception_ptr error;
  const platform::TaskHandle<> caller = platform::spawn(queue, catching(rig.refresher->currentSession(), &error));
  caller.cancel();
  queue.runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
  EXPECT_EQ(rig.refreshes(), 0u);
  EXPECT_EQ(rig.store->peek(), stored);

  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshedSession(stored)));
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(SessionRefresherConcurrency, ACallerAfterTheRefreshStartsANewOneWhenTheLastFailed) {
  RefresherRig rig;
  rig.store->put(sessionExpiring(10, 3600));
  rig.scripted->fail(refreshPath);
  rig.scripted->answer(refreshPath, 200, refreshAnswer());
  EXPECT_EQ(rig.current(), SessionOutcome::unavailable(SignInFailure::unreachable()));
  EXPECT_EQ(rig.current(), SessionOutcome::active(refreshedSession(sessionExpiring(10, 3600))));
  EXPECT_EQ(rig.refreshes(), 2u);
}

}  // namespace
}  // namespace vesk
