/*
 * Checks ConnectReducer::reduce, which takes a tunnel state and an event and gives the next state.
 * The main test runs a table of six states by eight events, whose rows and columns must follow the
 * order of the state and event kinds. Smaller tests then cover what one cell cannot show: the cap
 * on the retry count and the fallback for an empty failure reason. The last test checks the
 * equality of the events themselves.
 */
#include "VeskKit/foundations/ConnectReducer.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/JSON.hpp"

namespace vesk {
namespace {

// The server a state holds, the server an event names, and the time a
// handshake event carries.
const TunnelServer current{"de-1", "Berlin", "DE"};
// Differs from `current` so a result shows which server was taken: connecting(current) with
// serverChanged(other) must give connecting(other), while a connected state must keep current.
const TunnelServer other{"nl-2", "Amsterdam", "NL"};
// Differs from the 1000 in the connected row, so a second handshake that wrongly replaced the
// connection time would show up.
constexpr std::int64_t handshakeAt = 42000;

// The JSON form puts the state's contents into a failure message, not just its kind.
std::string show(const TunnelState& state) {
  return platform::json::encode(state);
}

// Every state against every event. A cell left as `same` must return the
// input unchanged.
TEST(ConnectReducer, TransitionTable) {
  const std::optional<TunnelState> same;
  // The position here is the column number in the table and must equal the numeric value of the
  // event's kind, which the loop asserts.
  const std::array<ConnectEvent, 8> events = {
      ConnectEvent::connectRequested(other),
      ConnectEvent::serverChanged(other),
      ConnectEvent::handshakeSucceeded(handshakeAt),
      ConnectEvent::failed(TunnelFailureReason::sessionExpired),
      ConnectEvent::transientFailure(),
      ConnectEvent::retryStarted(),
      ConnectEvent::disconnectRequested(),
      ConnectEvent::disconnectCompleted(),
  };
  // The reason comes from the event. Connecting, connected, reconnecting and disconnecting all end
  // here on failed, while a state already failed as blocked keeps its first reason.
  const TunnelState failedSession = TunnelState::failed(TunnelFailureReason::sessionExpired);
  const TunnelState connectingOther = TunnelState::connecting(other);
  const TunnelState connectedAtT = TunnelState::connected(current, handshakeAt);
  const TunnelState disconnecting = TunnelState::disconnecting(current);

  struct Row {
    TunnelState state;
    // One cell per event. In the reconnecting row with attempt 3, retryStarted gives attempt 4,
    // but transientFailure leaves it at 3: the count grows when a retry starts, not when one
    // fails.
    std::array<std::optional<TunnelState>, 8> next;
  };
  // clang-format off
  const std::array<Row, 6> table = {{
    //                                          connectRequested  serverChanged    handshakeSucceeded failed         transientFailure                         retryStarted                             disconnectRequested        disconnectCompleted
    {TunnelState::disconnected,               {connectingOther,  same,            same,              same,          same,                                    same,                                    TunnelState::disconnected, same}},
    {TunnelState::connecting(current),        {same,             connectingOther, connectedAtT,      failedSession, TunnelState::reconnecting(current, 1),   same,                                    disconnecting,             same}},
    {TunnelState::connected(current, 1000),   {same,             same,            same,              failedSession, TunnelState::reconnecting(current, 1),   same,                                    disconnecting,             same}},
    {TunnelState::reconnecting(current, 3),   {same,             same,            connectedAtT,      failedSession, same,                                    TunnelState::reconnecting(current, 4),   disconnecting,             same}},
    {TunnelState::disconnecting(current),     {same,             same,            same,              failedSession, same,                                    same,                                    same,                      TunnelState::disconnected}},
    {TunnelState::failed(TunnelFailureReason::blocked),
                                              {connectingOther,  same,            same,              same,          same,                                    same,                                    TunnelState::disconnected, same}},
  }};
  // clang-format on

  for (std::size_t row = 0; row < table.size(); ++row) {
    // Stops at a misplaced row, since the cells after it would be read against the wrong state.
    ASSERT_EQ(table[row].state.kind(), allTunnelStateKinds[row]) << "rows follow the kinds' order";
    for (std::size_t column = 0; column < events.size(); ++column) {
      ASSERT_EQ(static_cast<std::size_t>(events[column].kind()), column) << "columns follow the events' order";
      const TunnelState& state = table[row].state;
      // An empty cell becomes the input state, so "unchanged" is compared in full, including
      // server, time and attempt.
      const TunnelState expected = table[row].next[column].value_or(state);
      const TunnelState next = ConnectReducer::reduce(state, events[column]);
      EXPECT_EQ(next, expected) << rawValue(state.kind()) << " + event " << column << ": got " << show(next)
                                << ", expected " << show(expected);
    }
  }
}

TEST(ConnectReducer, AttemptCountsUpToTheCap) {
  // The step from 9998 reaches the cap of 9999, and a retry at 9999 stays there instead of growing
  // or starting over.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{1, 2}, {2, 3}, {9998, 9999}, {9999, 9999}};
  for (const auto& [attempt, next] : cases) {
    const TunnelState state = TunnelState::reconnecting(current, attempt);
    EXPECT_EQ(ConnectReducer::reduce(state, ConnectEvent::retryStarted()), TunnelState::reconnecting(current, next))
        << attempt;
  }
}

// A missing reason, one of spaces and one holding just a zero-width space all become generic. A
// word the constants do not know, such as new_word, is kept as it is.
TEST(ConnectReducer, FailureReasonFallsBackToGeneric) {
  const std::pair<std::optional<TunnelFailureReason>, TunnelFailureReason> cases[] = {
      {std::nullopt, TunnelFailureReason::generic},
      {TunnelFailureReason("   "), TunnelFailureReason::generic},
      {TunnelFailureReason("\u200B"), TunnelFailureReason::generic},
      {TunnelFailureReason::sessionExpired, TunnelFailureReason::sessionExpired},
      {TunnelFailureReason("new_word"), TunnelFailureReason("new_word")},
  };
  for (const auto& [reason, kept] : cases) {
    // Starts from a connected state because disconnected and failed states ignore this event.
    const TunnelState next = ConnectReducer::reduce(TunnelState::connected(current, 1), ConnectEvent::failed(reason));
    EXPECT_EQ(next.failureReason(), kept) << kept.rawValue;
  }
}

TEST(ConnectEvent, EqualWhenSameCaseAndPayload) {
  using E = ConnectEvent;
  EXPECT_EQ(E::connectRequested(current), E::connectRequested(TunnelServer{"de-1", "Berlin", "DE"}));
  // The first name has the single character U+00FC, the second a u followed by the combining mark
  // U+0308. They are canonically equivalent and must compare equal, so a comparison of bytes would
  // not do.
  EXPECT_EQ(E::connectRequested(TunnelServer{"ch", "Z\u00FCrich", "CH"}),
            E::connectRequested(TunnelServer{"ch", "Zu\u0308rich", "CH"}));
  EXPECT_NE(E::connectRequested(current), E::connectRequested(other));
  EXPECT_NE(E::connectRequested(current), E::serverChanged(current));
  EXPECT_EQ(E::handshakeSucceeded(5), E::handshakeSucceeded(5));
  EXPECT_NE(E::handshakeSucceeded(5), E::handshakeSucceeded(6));
  EXPECT_EQ(E::failed(std::nullopt), E::failed(std::nullopt));
  // As events these two differ, although the reducer turns both into the generic reason.
  EXPECT_NE(E::failed(std::nullopt), E::failed(TunnelFailureReason::generic));
  EXPECT_EQ(E::failed(TunnelFailureReason::blocked), E::failed(TunnelFailureReason("blocked")));
  EXPECT_EQ(E::retryStarted(), E::retryStarted());
  EXPECT_NE(E::retryStarted(), E::transientFailure());
  EXPECT_NE(E::disconnectRequested(), E::disconnectCompleted());
}

}  // namespace
}  // namespace vesk
