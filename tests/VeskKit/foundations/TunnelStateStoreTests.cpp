#include "VeskKit/foundations/TunnelStateStore.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Member = TunnelStateStore::Member;

const TunnelServer berlin{"de-1", "Berlin", "DE"};

// Records, in order, every notification and callback the store makes.
struct Recorder {
  std::vector<std::string> log;
  platform::Observation stateObservation;
  platform::Observation historyObservation;

  explicit Recorder(TunnelStateStore& store) {
    stateObservation = store.observe(Member::state, [this, &store] {
      log.push_back("state " + std::string(rawValue(store.state().kind())));
    });
    historyObservation = store.observe(Member::history, [this, &store] {
      log.push_back("history " + std::to_string(store.history().size()));
    });
  }
};

TEST(TunnelStateStore, StartsWithTheInitialStateAsItsWholeHistory) {
  TunnelStateStore store(TunnelState::connecting(berlin));
  EXPECT_EQ(store.state(), TunnelState::connecting(berlin));
  EXPECT_EQ(store.history(), std::vector<TunnelState>{TunnelState::connecting(berlin)});
  EXPECT_FALSE(store.onTransition());
  EXPECT_EQ(TunnelStateStore::historyLimit, 32u);
}

TEST(TunnelStateStore, TransitionTellsStateThenCallbackThenHistory) {
  TunnelStateStore store(TunnelState::connecting(berlin));
  Recorder recorder(store);
  store.setOnTransition([&](const TunnelState& oldState, const TunnelState& newState) {
    recorder.log.push_back("transition " + std::string(rawValue(oldState.kind())) + " -> " +
                           std::string(rawValue(newState.kind())));
    // The state has moved on; the history has not caught up yet.
    EXPECT_EQ(store.state(), newState);
    EXPECT_EQ(store.history().back(), oldState);
  });

  const TunnelState next = store.send(ConnectEvent::handshakeSucceeded(1500));

  EXPECT_EQ(next, TunnelState::connected(berlin, 1500));
  EXPECT_EQ(store.state(), next);
  EXPECT_EQ(store.history(), (std::vector<TunnelState>{TunnelState::connecting(berlin), next}));
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"state connected", "transition connecting -> connected", "history 2"}));
}

TEST(TunnelStateStore, IgnoredEventChangesNothingAndTellsNobody) {
  struct Case {
    const char* name;
    TunnelState state;
    ConnectEvent event;
  };
  const Case cases[] = {
      {"disconnect completed while connected", TunnelState::connected(berlin, 1), ConnectEvent::disconnectCompleted()},
      {"retry at the attempt cap", TunnelState::reconnecting(berlin, 9999), ConnectEvent::retryStarted()},
      {"disconnect requested while disconnected", TunnelState::disconnected, ConnectEvent::disconnectRequested()},
  };
  for (const Case& c : cases) {
    TunnelStateStore store(c.state);
    Recorder recorder(store);
    int transitions = 0;
    store.setOnTransition([&](const TunnelState&, const TunnelState&) { ++transitions; });

    EXPECT_EQ(store.send(c.event), c.state) << c.name;
    EXPECT_EQ(store.state(), c.state) << c.name;
    EXPECT_EQ(store.history(), std::vector<TunnelState>{c.state}) << c.name;
    EXPECT_TRUE(recorder.log.empty()) << c.name;
    EXPECT_EQ(transitions, 0) << c.name;
  }
}

TEST(TunnelStateStore, HistoryKeepsTheLast32StatesAndTrimsAsASecondChange) {
  const TunnelState initial = TunnelState::reconnecting(berlin, 1);
  TunnelStateStore store(initial);
  int stateChanges = 0;
  int historyChanges = 0;
  std::vector<std::size_t> historySizes;
  auto stateObservation = store.observe(Member::state, [&] { ++stateChanges; });
  auto historyObservation = store.observe(Member::history, [&] {
    ++historyChanges;
    historySizes.push_back(store.history().size());
  });

  // 40 real transitions: attempts 2 to 41.
  for (int i = 0; i < 40; ++i) store.send(ConnectEvent::retryStarted());

  ASSERT_EQ(store.history().size(), 32u);
  EXPECT_EQ(store.history().back(), store.state());
  EXPECT_EQ(store.state(), TunnelState::reconnecting(berlin, 41));
  // The initial state and the 8 oldest transitions (attempts 2 to 9) are gone.
  for (std::size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(store.history()[i].attempt(), static_cast<std::int64_t>(i) + 10) << i;
  }
  EXPECT_EQ(stateChanges, 40);
  // Every transition after the 31st trims one entry: 9 trims in all.
  EXPECT_EQ(historyChanges, 40 + 9);
  // Growing to 33 and trimming back to 32 are two notifications.
  ASSERT_GE(historySizes.size(), 3u);
  EXPECT_EQ(historySizes[historySizes.size() - 2], 33u);
  EXPECT_EQ(historySizes.back(), 32u);
}

TEST(TunnelStateStore, ResetTellsOnlyTheMembersThatChanged) {
  TunnelStateStore store(TunnelState::connecting(berlin));
  Recorder recorder(store);
  int transitions = 0;
  store.setOnTransition([&](const TunnelState&, const TunnelState&) { ++transitions; });

  store.reset(TunnelState::connecting(TunnelServer{"de-1", "Berlin", "DE"}));
  EXPECT_TRUE(recorder.log.empty());

  store.reset(TunnelState::failed(TunnelFailureReason::blocked));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"state failed", "history 1"}));
  EXPECT_EQ(store.history(), std::vector<TunnelState>{TunnelState::failed(TunnelFailureReason::blocked)});
  EXPECT_EQ(transitions, 0);

  // Same state, longer history: only the history changes.
  store.send(ConnectEvent::connectRequested(berlin));
  recorder.log.clear();
  store.reset(TunnelState::connecting(berlin));
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"history 1"}));
  EXPECT_EQ(transitions, 1);

  // Resetting to an entry of the store's own history is safe.
  store.send(ConnectEvent::handshakeSucceeded(5));
  store.reset(store.history().front());
  EXPECT_EQ(store.state(), TunnelState::connecting(berlin));
  EXPECT_EQ(store.history(), std::vector<TunnelState>{TunnelState::connecting(berlin)});
}

TEST(TunnelStateStore, ResetToAnEqualStateStillStoresTheGivenTexts) {
  // "Zürich" precomposed, then decomposed: canonically equal, other bytes.
  const TunnelServer composed{"ch-1", "Z\u00FCrich", "CH"};
  const TunnelServer decomposed{"ch-1", "Zu\u0308rich", "CH"};
  TunnelStateStore store(TunnelState::connecting(composed));
  Recorder recorder(store);

  store.reset(TunnelState::connecting(decomposed));
  EXPECT_TRUE(recorder.log.empty());
  ASSERT_TRUE(store.displayServer().has_value());
  EXPECT_EQ(store.displayServer()->city, decomposed.city);
  ASSERT_EQ(store.history().size(), 1u);
  EXPECT_EQ(store.history().front().server()->city, decomposed.city);
}

TEST(TunnelStateStore, DerivedValuesFollowTheKind) {
  struct Case {
    TunnelState state;
    bool isProtected, isBusy;
    std::optional<TunnelServer> displayServer;
    std::optional<double> connectedSinceUnixSeconds;
    std::optional<std::int64_t> retryAttempt;
    std::optional<TunnelFailureReason> failureReason;
  };
  const Case cases[] = {
      {TunnelState::disconnected, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {TunnelState::connecting(berlin), false, true, berlin, std::nullopt, std::nullopt, std::nullopt},
      {TunnelState::connected(berlin, 1500), true, true, berlin, 1.5, std::nullopt, std::nullopt},
      {TunnelState::connected(berlin, -250), true, true, berlin, -0.25, std::nullopt, std::nullopt},
      {TunnelState::reconnecting(berlin, 7), true, true, berlin, std::nullopt, 7, std::nullopt},
      {TunnelState::disconnecting(berlin), false, true, berlin, std::nullopt, std::nullopt, std::nullopt},
      {TunnelState::failed(TunnelFailureReason::tunFailed), false, false, std::nullopt, std::nullopt, std::nullopt,
       TunnelFailureReason::tunFailed},
  };
  for (const Case& c : cases) {
    TunnelStateStore store(c.state);
    const auto word = rawValue(c.state.kind());
    EXPECT_EQ(store.isProtected(), c.isProtected) << word;
    EXPECT_EQ(store.isBusy(), c.isBusy) << word;
    EXPECT_EQ(store.displayServer(), c.displayServer) << word;
    EXPECT_EQ(store.retryAttempt(), c.retryAttempt) << word;
    EXPECT_EQ(store.failureReason(), c.failureReason) << word;
    ASSERT_EQ(store.connectedSince().has_value(), c.connectedSinceUnixSeconds.has_value()) << word;
    if (c.connectedSinceUnixSeconds) {
      EXPECT_DOUBLE_EQ(store.connectedSince()->timeIntervalSince1970(), *c.connectedSinceUnixSeconds) << word;
    }
  }

  // A connection that dropped into reconnecting no longer has a start time.
  TunnelStateStore store(TunnelState::connected(berlin, 1500));
  store.send(ConnectEvent::transientFailure());
  EXPECT_FALSE(store.connectedSince().has_value());
  EXPECT_EQ(store.retryAttempt(), 1);
}

TEST(TunnelStateStore, RemovedObserversAreNotCalledAndNothingOutlivesTheStore) {
  auto store = std::make_shared<TunnelStateStore>(TunnelState::disconnected);
  int kept = 0;
  int removed = 0;
  auto keptObservation = store->observe(Member::state, [&] { ++kept; });
  {
    auto scoped = store->observe(Member::state, [&] { ++removed; });
  }
  auto reset = store->observe(Member::state, [&] { ++removed; });
  reset.reset();

  store->send(ConnectEvent::connectRequested(berlin));
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(removed, 0);

  // The callback is released with the store, and a handle that outlives the
  // store is harmless.
  auto token = std::make_shared<int>(0);
  store->setOnTransition([token](const TunnelState&, const TunnelState&) {});
  std::weak_ptr<int> weakToken = token;
  token.reset();
  EXPECT_FALSE(weakToken.expired());
  store.reset();
  EXPECT_TRUE(weakToken.expired());
  keptObservation.reset();
}

}  // namespace
}  // namespace vesk
