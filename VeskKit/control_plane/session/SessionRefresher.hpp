#pragma once

// The one place that hands out the current session. It reads the stored
// session, decides whether its access token is still good, and when it is
// not, trades the refresh token for a new pair through the sign-in client's
// signed refresh call, stores the result and answers with a SessionOutcome.
// It recognises a session the control plane has declared dead and then
// discards the stored session and the server nonce.
//
// Concurrency. The refresher is an actor: its state (the refresh in flight,
// a count of finished refreshes, the unsaved session and the spent and dead
// refresh tokens) is guarded by one mutex that is never held across a store,
// key or network call; a second one only puts the session's saves in order.
// At most one refresh runs at a
// time; every caller that arrives while it runs, through either operation,
// waits for that same refresh and gets its outcome. A caller whose task is
// cancelled stops waiting at once and ends with CancellationError, whether it
// started the refresh or joined it; the refresh goes on for the callers still
// waiting and is applied as usual, and it lets the next refresh in only when
// it ends, however it ends. A cancelled caller starts no refresh. A caller
// whose store read raced with a refresh that has since finished reads the
// store again before it decides, so a refresh token that has just been
// replaced is never sent.
// The refresh itself (key, nonce, up to two network calls, store reads and
// writes) runs on the network pool; store reads of the operations run on
// the background pool. The refresher must outlive every task it hands out,
// but not the refreshes those start: a refresh runs as a task of its own,
// and its body is the refresher's own call (CallGroup), never a thread left
// running. The refresher's destruction cancels every refresh it started and
// waits until each whose body is running has returned. It does not wait for
// a refresh whose body has not begun (its first step still queued on the
// caller's executor, or its job still waiting for a network thread): that
// step may be queued behind the very thread that destroys the refresher.
// Such a refresh ends with CancellationError when it comes to run, and calls
// no store, key or network. Once the destruction has returned, no refresh
// touches the refresher.
//
// The stored session changes only when a refresh answer is applied (the new
// session is saved) or declares the session dead (it is discarded). A
// refresh token that has merely expired gives signedOut and leaves the item
// in place.
//
// A refresh spends the refresh token it sends, so its answer is never
// dropped for a store that refuses it (a keychain locked for a moment),
// whatever the store throws: the new session is recorded in memory before
// it is saved, it stands in for the spent one the store still holds, and
// each later call tries the save again until one succeeds or the store holds
// another writer's session or none. A save that fails hands the new session
// out; one that throws what passes through (a programming error) ends the
// refresh with that error, and the next call finds the new session all the
// same, as it does after a read of the store (to see whether another writer
// came first) that throws so. A refresh token known to be spent is never
// sent. When the answer declares the session dead and the stored one cannot
// be wiped (SessionStoring::discard() fails), the outcome is
// unavailable(sessionNotStored), not signedOut: each later read that finds
// that session wipes it again, and its refresh token is never sent again.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKey.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKeyProviding.hpp"
#include "VeskKit/control_plane/pipeline/ServerClock.hpp"
#include "VeskKit/control_plane/session/SessionOutcome.hpp"
#include "VeskKit/control_plane/session_store/SessionSecrets.hpp"
#include "VeskKit/control_plane/session_store/SessionStoring.hpp"
#include "VeskKit/control_plane/session_store/StoredSession.hpp"
#include "VeskKit/control_plane/sign_in/AuthClient.hpp"
#include "VeskKit/control_plane/sign_in/RefreshResponse.hpp"
#include "platform/core/CallGroup.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/Expected.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class SessionRefresher {
 public:
  // How long a refreshed access token is taken to live, in seconds from the
  // server-clock time read after the answer.
  static constexpr double refreshedAccessLifetime = 900;

  // Error words of a refresh answer that mean the session can never be
  // refreshed again, whatever the status.
  static constexpr std::array<std::string_view, 5> deadSessionWords = {
      "invalid_refresh_token", "token_reused", "token_revoked", "token_expired", "device_revoked"};

  // The clock must outlive the refresher (it is normally
  // ServerClock::shared()); the stores and the key provider must not be
  // null.
  SessionRefresher(AuthClient client, std::shared_ptr<SessionStoring> sessionStore,
                   std::shared_ptr<DPoPNonceStore> nonceStore, std::shared_ptr<DeviceKeyProviding> keyProvider,
                   ServerClock& serverClock);
  SessionRefresher(const SessionRefresher&) = delete;
  SessionRefresher& operator=(const SessionRefresher&) = delete;

  const std::shared_ptr<SessionStoring>& sessionStore() const { return sessionStore_; }
  ServerClock& serverClock() const { return *serverClock_; }

  // The session to use at `now` (the server clock's time when absent).
  // Joins a refresh in flight without reading the store. Otherwise: a store
  // that cannot be read gives unavailable(sessionNotStored); no session, or
  // a refresh token expired at `now`, signedOut (nothing is cleared); an
  // access token with 60 s or less to live is refreshed; any other session is
  // active as stored.
  platform::Task<SessionOutcome> currentSession(std::optional<Date> now = std::nullopt);

  // Refreshes even when the access token still looks good, or joins the
  // refresh in flight. An unreadable store gives unavailable(sessionNotStored);
  // no session, or a refresh token expired by the server clock, signedOut.
  platform::Task<SessionOutcome> forceRefresh();

  // True when a session is given and its refresh token has not expired at
  // `now`, whether or not its access token has.
  static bool isPresentable(const std::optional<SessionSecrets>& session, Date now);

  static bool isDeadSessionWord(std::string_view word);

 private:
  using InFlight = platform::TaskHandle<SessionOutcome>;
  using Reserved = platform::CallGroup::Reserved<SessionRefresher>;

  // What a refused refresh attempt left: the answer's status (0 when no
  // answer arrived), error word and recovery nonce.
  struct Refusal {
    std::int64_t status = 0;
    std::optional<std::string> code;
    std::optional<std::string> recoveryNonce;
  };

  // The refresh to join, or the count of finished refreshes to compare with
  // once the store has been read.
  struct Admission {
    std::optional<InFlight> running;
    std::uint64_t finished = 0;
  };
  Admission admit() const;

  // Both operations: the stored session at `now` (the server clock's time
  // when absent), refreshed when its access token is due or `force` is set.
  platform::Task<SessionOutcome> obtain(std::optional<Date> now, bool force);

  // Joins the refresh in flight, or starts one of `session` when no refresh
  // has finished since `finished` was read; nothing when one has (the
  // caller's read may be stale: it reads again).
  std::optional<InFlight> startOrJoin(const SessionSecrets& session, std::uint64_t finished);
  // The refresh's own task, which reaches the refresher only through
  // `refresher` (static: it may run once the refresher is gone): it counts
  // itself finished and clears the refresh in flight however it ends, while
  // the refresher lasts.
  static platform::Task<SessionOutcome> runRefresh(SessionSecrets session, Reserved refresher);
  // Counts the refresh in flight as finished and lets the next one in.
  void finishRefresh();

  // The blocking steps of one refresh, on a network pool thread.
  SessionOutcome performRefresh(const SessionSecrets& session);
  Expected<RefreshResponse, Refusal> attempt(const SessionSecrets& session, const DeviceKey& key,
                                             std::string_view nonce) const;
  SessionOutcome applyRefresh(const RefreshResponse& answer, const SessionSecrets& old);
  SessionOutcome refreshFailureOutcome(const Refusal& failure, const SessionSecrets& old);

  // The stored session as this refresher takes it (blocking): a session
  // whose dead refresh token could not be wiped is wiped again (absent when
  // that works, unreadable when not); the unsaved session stands in for a
  // spent one, and its save is tried again.
  StoredSession settledSession();
  // `stored` with the unsaved session in place of a session whose refresh
  // token was spent for it, or of an unreadable store; any other read (the
  // unsaved session itself, another writer's, none) ends the stand-in.
  StoredSession withUnsaved(StoredSession stored);
  // Saves `refreshed`, whose refresh spent `spentToken`, after recording it
  // as the unsaved session; a save that succeeds forgets that record.
  void keep(const SessionSecrets& refreshed, const std::string& spentToken);
  // Records `refreshed` as the unsaved session and `spentToken` as spent.
  void remember(const SessionSecrets& refreshed, const std::string& spentToken);
  void retrySave();
  // Wipes the stored session after `old` was declared dead; false when that
  // failed, and then its tokens are remembered as dead. Forgets the unsaved
  // session either way.
  bool discardDead(const SessionSecrets& old);
  bool isDeadToken(const std::string& refreshToken) const;
  void forgetUnsaved();  // with mutex_ held

  const AuthClient client_;
  const std::shared_ptr<SessionStoring> sessionStore_;
  const std::shared_ptr<DPoPNonceStore> nonceStore_;
  const std::shared_ptr<DeviceKeyProviding> keyProvider_;
  ServerClock* const serverClock_;

  mutable std::mutex mutex_;
  std::optional<InFlight> inFlight_;
  std::uint64_t finishedRefreshes_ = 0;
  // A refreshed session the store has not kept yet, and the refresh tokens
  // spent on the way to it (the store may still hold any of them).
  std::optional<SessionSecrets> unsaved_;
  std::vector<std::string> spentTokens_;
  // Refresh tokens declared dead whose session is not wiped yet.
  std::vector<std::string> deadTokens_;

  // Held across the store's save alone (never with mutex_ waiting on it), so
  // that a retried save of an older session never lands after a newer one.
  std::mutex saveMutex_;

  // Last: destroyed first, it ends every refresh and waits for a running one
  // while everything it uses still exists.
  platform::CallGroup calls_;
};

}  // namespace vesk
