#include "VeskKit/control_plane/session/SessionRefresher.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VeskKit/control_plane/session_store/StoredSession.hpp"
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk {

namespace {

constexpr std::string_view skewWord = "dpop_skew_exceeded";

SessionOutcome unavailable(SignInFailure failure) { return SessionOutcome::unavailable(std::move(failure)); }

bool contains(const std::vector<std::string>& tokens, const std::string& token) {
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

}  // namespace

SessionRefresher::SessionRefresher(AuthClient client, std::shared_ptr<SessionStoring> sessionStore,
                                   std::shared_ptr<DPoPNonceStore> nonceStore,
                                   std::shared_ptr<DeviceKeyProviding> keyProvider, ServerClock& serverClock)
    : client_(std::move(client)),
      sessionStore_(std::move(sessionStore)),
      nonceStore_(std::move(nonceStore)),
      keyProvider_(std::move(keyProvider)),
      serverClock_(&serverClock) {}

bool SessionRefresher::isPresentable(const std::optional<SessionSecrets>& session, Date now) {
  return session && !session->isUnrecoverable(now);
}

bool SessionRefresher::isDeadSessionWord(std::string_view word) {
  return std::find(deadSessionWords.begin(), deadSessionWords.end(), word) != deadSessionWords.end();
}

SessionRefresher::Admission SessionRefresher::admit() const {
  std::lock_guard lock(mutex_);
  return {inFlight_, finishedRefreshes_};
}

std::optional<SessionRefresher::InFlight> SessionRefresher::startOrJoin(const SessionSecrets& session,
                                                                       std::uint64_t finished) {
  std::lock_guard lock(mutex_);
  if (inFlight_) return inFlight_;
  if (finishedRefreshes_ != finished) return std::nullopt;
  // The refresh runs as a task of its own, so a caller that gives up waiting
  // never takes it from those who joined it.
  platform::Executor* const here = platform::Executor::current();
  platform::Executor& executor = here ? *here : platform::BackgroundPool::shared();
  // Its call is reserved here, while the refresher is certainly there: the
  // refresh's first step may come only once the refresher is gone.
  inFlight_ = platform::spawn(executor, runRefresh(session, calls_.reserve(*this)));
  return inFlight_;
}

platform::Task<SessionOutcome> SessionRefresher::runRefresh(SessionSecrets session, Reserved refresher) {
  // A body that never ran (its call or its job could not be made) lets the
  // next refresh in from here, at once, unless the refresher has begun to
  // end: then nothing of it is touched, and no refresh comes next anyway.
  bool ran = false;
  const platform::ScopeEnd unrun([&ran, &refresher] {
    if (!ran) (void)refresher.runWhileOpen([](SessionRefresher& self) { self.finishRefresh(); });
  });
  auto work = [&session, &ran, &refresher] {
    // Entered before anything of the refresher is touched: once the
    // refresher has begun to end, this throws CancellationError instead.
    const platform::CallGroup::Entered<SessionRefresher> self = refresher.enter();
    ran = true;
    // However the refresh ends (an outcome, a cancellation, a programming
    // error), it lets the next one in, here rather than in a caller: every
    // caller may have stopped waiting long before. Within the call, so the
    // refresher is still there.
    const platform::ScopeEnd finish([&self] { self->finishRefresh(); });
    return self->performRefresh(session);
  };
  co_return co_await platform::onNetwork(work);
}

void SessionRefresher::finishRefresh() {
  // Only the refresh that ends can be the one in flight.
  std::lock_guard lock(mutex_);
  ++finishedRefreshes_;
  inFlight_.reset();
}

platform::Task<SessionOutcome> SessionRefresher::currentSession(std::optional<Date> now) {
  return obtain(now, false);
}

platform::Task<SessionOutcome> SessionRefresher::forceRefresh() { return obtain(std::nullopt, true); }

platform::Task<SessionOutcome> SessionRefresher::obtain(std::optional<Date> now, bool force) {
  auto read = [this] { return settledSession(); };
  for (;;) {
    // Awaiting the refresh's handle ends with CancellationError as soon as
    // this caller's task is cancelled; the refresh goes on for the others.
    const Admission admission = admit();
    if (admission.running) co_return co_await *admission.running;

    const StoredSession stored = co_await platform::background(read);
    if (stored.kind() == StoredSession::Kind::unreadable) co_return unavailable(SignInFailure::sessionNotStored());
    if (stored.kind() == StoredSession::Kind::absent) co_return SessionOutcome::signedOut();
    const SessionSecrets& session = *stored.session();
    const Date reference = now ? *now : serverClock_->now();
    if (session.isUnrecoverable(reference)) co_return SessionOutcome::signedOut();
    if (!force && !session.needsRefresh(reference)) co_return SessionOutcome::active(session);

    // A cancelled caller starts no refresh: it would spend the refresh token
    // for no one.
    co_await platform::checkCancellation();
    if (const std::optional<InFlight> refresh = startOrJoin(session, admission.finished)) {
      co_return co_await *refresh;
    }
  }
}

SessionOutcome SessionRefresher::performRefresh(const SessionSecrets& session) {
  auto provide = [this] { return keyProvider_->deviceKey(); };
  const platform::Caught<std::shared_ptr<DeviceKey>> provided = platform::caught(provide);
  const std::shared_ptr<DeviceKey> key = provided ? *provided : nullptr;
  if (!key) return unavailable(SignInFailure::deviceKeyUnavailable());

  // The nonce store keeps device time; the signature carries server time.
  const std::string nonce = nonceStore_->consume(Date::now()).value_or("");
  Expected<RefreshResponse, Refusal> result = attempt(session, *key, nonce);
  if (!result) {
    const std::optional<std::string> recovery = result.error().recoveryNonce;
    if (recovery && !recovery->empty()) result = attempt(session, *key, *recovery);
  }
  if (result) return applyRefresh(*result, session);
  return refreshFailureOutcome(result.error(), session);
}

Expected<RefreshResponse, SessionRefresher::Refusal> SessionRefresher::attempt(const SessionSecrets& session,
                                                                              const DeviceKey& key,
                                                                              std::string_view nonce) const {
  auto refresh = [&] { return client_.refresh(session.refreshToken, key, nonce, serverClock_->unixSeconds()); };
  platform::Caught<RefreshResponse> answer = platform::caught(refresh);
  if (answer) return std::move(*answer);
  try {
    std::rethrow_exception(answer.error());
  } catch (const AuthTransportError& error) {
    return Unexpected{Refusal{error.status(), error.code(), error.recoveryNonce()}};
  } catch (const std::exception&) {
  }
  return Unexpected{Refusal{}};
}

SessionOutcome SessionRefresher::applyRefresh(const RefreshResponse& answer, const SessionSecrets& old) {
  SessionSecrets refreshed;
  refreshed.jwt = answer.jwt;
  refreshed.refreshToken = answer.refreshToken;
  refreshed.expiresAt = serverClock_->now().addingTimeInterval(refreshedAccessLifetime);
  refreshed.refreshExpiresAt = answer.expiresAt;
  refreshed.userID = old.userID;
  refreshed.deviceID = old.deviceID;

  // The answer took a while: another writer (a sign-in, a sign-out, another
  // process holding the same item) may have changed the store meanwhile, and
  // what it wrote wins. A dropped answer leaves its nonce unused too. A read
  // that throws what passes through drops nothing: the answer is kept as
  // unsaved, which gives way to another writer's session at the next read.
  const StoredSession stored = [&] {
    try {
      return withUnsaved(sessionStore_->storedSession());
    } catch (...) {
      remember(refreshed, old.refreshToken);
      throw;
    }
  }();
  if (stored.kind() == StoredSession::Kind::present) {
    const SessionSecrets& current = *stored.session();
    if (current.isUnrecoverable(serverClock_->now())) return SessionOutcome::signedOut();
    if (current.refreshToken != old.refreshToken) return SessionOutcome::active(current);
  } else if (stored.kind() == StoredSession::Kind::absent) {
    return SessionOutcome::signedOut();
  }

  nonceStore_->store(answer.dpopNonce, answer.dpopNonceExpiresIn, Date::now());
  keep(refreshed, old.refreshToken);
  return SessionOutcome::active(std::move(refreshed));
}

SessionOutcome SessionRefresher::refreshFailureOutcome(const Refusal& failure, const SessionSecrets& old) {
  if (failure.code && isDeadSessionWord(*failure.code)) {
    const StoredSession stored = withUnsaved(sessionStore_->storedSession());
    if (stored.kind() == StoredSession::Kind::present) {
      const SessionSecrets& current = *stored.session();
      if (current.refreshToken != old.refreshToken && !current.isUnrecoverable(serverClock_->now())) {
        return SessionOutcome::active(current);
      }
    }
    const bool wiped = discardDead(old);
    nonceStore_->clear();
    // A session that may still be usable is no signed-out device.
    return wiped ? SessionOutcome::signedOut() : unavailable(SignInFailure::sessionNotStored());
  }
  if (failure.code && failure.status == 0) return unavailable(SignInFailure::unreachable());
  if (failure.code == skewWord) {
    std::optional<std::int64_t> offset;
    if (const std::optional<double> learned = serverClock_->offset()) offset = std::llround(*learned);
    return unavailable(SignInFailure::clockSkew(offset));
  }
  if (failure.code) return unavailable(SignInFailure::server(failure.status, failure.code));
  if (failure.status == 0) return unavailable(SignInFailure::unreachable());
  return unavailable(SignInFailure::server(failure.status));
}

StoredSession SessionRefresher::settledSession() {
  StoredSession stored = sessionStore_->storedSession();
  if (stored.kind() == StoredSession::Kind::present && isDeadToken(stored.session()->refreshToken)) {
    if (!sessionStore_->discard()) return StoredSession::unreadable(std::nullopt);
    std::lock_guard lock(mutex_);
    deadTokens_.clear();
    return StoredSession::absent();
  }
  const bool standIn = [&] {
    std::lock_guard lock(mutex_);
    return unsaved_.has_value();
  }();
  stored = withUnsaved(std::move(stored));
  if (standIn) retrySave();
  return stored;
}

StoredSession SessionRefresher::withUnsaved(StoredSession stored) {
  std::lock_guard lock(mutex_);
  if (!unsaved_) return stored;
  const bool spentStored = stored.kind() == StoredSession::Kind::present &&
                           contains(spentTokens_, stored.session()->refreshToken);
  if (spentStored || stored.kind() == StoredSession::Kind::unreadable) return StoredSession::present(*unsaved_);
  forgetUnsaved();
  return stored;
}

void SessionRefresher::keep(const SessionSecrets& refreshed, const std::string& spentToken) {
  std::lock_guard saving(saveMutex_);
  // Recorded before the save: whatever the save throws, a failure or what
  // passes through, the rotated session stands in for the stored one and the
  // spent token is never sent again.
  remember(refreshed, spentToken);
  auto save = [&] { sessionStore_->save(refreshed); };
  if (!platform::caught(save)) return;
  std::lock_guard lock(mutex_);
  if (unsaved_ == refreshed) forgetUnsaved();
}

void SessionRefresher::remember(const SessionSecrets& refreshed, const std::string& spentToken) {
  std::lock_guard lock(mutex_);
  if (!contains(spentTokens_, spentToken)) spentTokens_.push_back(spentToken);
  unsaved_ = refreshed;
}

void SessionRefresher::retrySave() {
  std::lock_guard saving(saveMutex_);
  std::optional<SessionSecrets> pending;
  {
    std::lock_guard lock(mutex_);
    pending = unsaved_;
  }
  if (!pending) return;
  auto save = [&] { sessionStore_->save(*pending); };
  if (!platform::caught(save)) return;
  std::lock_guard lock(mutex_);
  if (unsaved_ == pending) forgetUnsaved();
}

bool SessionRefresher::discardDead(const SessionSecrets& old) {
  std::vector<std::string> dead;
  {
    std::lock_guard lock(mutex_);
    dead = spentTokens_;
    forgetUnsaved();
  }
  dead.push_back(old.refreshToken);
  const bool wiped = sessionStore_->discard();
  std::lock_guard lock(mutex_);
  if (wiped) {
    deadTokens_.clear();
  } else {
    for (std::string& token : dead) {
      if (!contains(deadTokens_, token)) deadTokens_.push_back(std::move(token));
    }
  }
  return wiped;
}

bool SessionRefresher::isDeadToken(const std::string& refreshToken) const {
  std::lock_guard lock(mutex_);
  return contains(deadTokens_, refreshToken);
}

void SessionRefresher::forgetUnsaved() {
  unsaved_.reset();
  spentTokens_.clear();
}

}  // namespace vesk
