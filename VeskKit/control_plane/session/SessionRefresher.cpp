#include "VeskKit/control_plane/session/SessionRefresher.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VeskKit/control_plane/session/StoredSession.hpp"
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Executor.hpp"

namespace vesk {

namespace {

constexpr std::string_view skewWord = "dpop_skew_exceeded";

SessionOutcome unavailable(SignInFailure failure) { return SessionOutcome::unavailable(std::move(failure)); }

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
                                                                       std::uint64_t finished, bool& started) {
  std::lock_guard lock(mutex_);
  started = false;
  if (inFlight_) return inFlight_;
  if (finishedRefreshes_ != finished) return std::nullopt;
  // The refresh runs as a task of its own, so a caller that gives up waiting
  // never takes it from those who joined it.
  platform::Executor* const here = platform::Executor::current();
  platform::Executor& executor = here ? *here : platform::BackgroundPool::shared();
  inFlight_ = platform::spawn(executor, runRefresh(session));
  started = true;
  return inFlight_;
}

platform::Task<SessionOutcome> SessionRefresher::awaitRefresh(InFlight refresh, bool started) {
  SessionOutcome outcome = co_await refresh;
  if (started) {
    std::lock_guard lock(mutex_);
    if (inFlight_ == refresh) inFlight_.reset();
  }
  co_return outcome;
}

platform::Task<SessionOutcome> SessionRefresher::runRefresh(SessionSecrets session) {
  auto work = [this, &session] {
    const platform::CallGroup::Call call = calls_.enter();
    SessionOutcome outcome = performRefresh(session);
    std::lock_guard lock(mutex_);
    ++finishedRefreshes_;
    return outcome;
  };
  co_return co_await platform::onNetwork(work);
}

platform::Task<SessionOutcome> SessionRefresher::currentSession(std::optional<Date> now) {
  return obtain(now, false);
}

platform::Task<SessionOutcome> SessionRefresher::forceRefresh() { return obtain(std::nullopt, true); }

platform::Task<SessionOutcome> SessionRefresher::obtain(std::optional<Date> now, bool force) {
  auto read = [this] { return sessionStore_->storedSession(); };
  for (;;) {
    const Admission admission = admit();
    if (admission.running) co_return co_await *admission.running;

    const StoredSession stored = co_await platform::background(read);
    if (stored.kind() == StoredSession::Kind::unreadable) co_return unavailable(SignInFailure::sessionNotStored());
    if (stored.kind() == StoredSession::Kind::absent) co_return SessionOutcome::signedOut();
    const SessionSecrets& session = *stored.session();
    const Date reference = now ? *now : serverClock_->now();
    if (session.isUnrecoverable(reference)) co_return SessionOutcome::signedOut();
    if (!force && !session.needsRefresh(reference)) co_return SessionOutcome::active(session);

    bool started = false;
    if (std::optional<InFlight> refresh = startOrJoin(session, admission.finished, started)) {
      co_return co_await awaitRefresh(std::move(*refresh), started);
    }
  }
}

SessionOutcome SessionRefresher::performRefresh(const SessionSecrets& session) {
  std::shared_ptr<DeviceKey> key;
  try {
    key = keyProvider_->deviceKey();
  } catch (...) {
  }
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
  try {
    return client_.refresh(session.refreshToken, key, nonce, serverClock_->unixSeconds());
  } catch (const AuthTransportError& error) {
    return Unexpected{Refusal{error.status(), error.code(), error.recoveryNonce()}};
  } catch (...) {
    return Unexpected{Refusal{}};
  }
}

SessionOutcome SessionRefresher::applyRefresh(const RefreshResponse& answer, const SessionSecrets& old) {
  // The answer took a while: another writer (a sign-in, a sign-out, another
  // process holding the same item) may have changed the store meanwhile, and
  // what it wrote wins. A dropped answer leaves its nonce unused too.
  const StoredSession stored = sessionStore_->storedSession();
  if (stored.kind() == StoredSession::Kind::present) {
    const SessionSecrets& current = *stored.session();
    if (current.isUnrecoverable(serverClock_->now())) return SessionOutcome::signedOut();
    if (current.refreshToken != old.refreshToken) return SessionOutcome::active(current);
  } else if (stored.kind() == StoredSession::Kind::absent) {
    return SessionOutcome::signedOut();
  }

  nonceStore_->store(answer.dpopNonce, answer.dpopNonceExpiresIn, Date::now());
  SessionSecrets refreshed;
  refreshed.jwt = answer.jwt;
  refreshed.refreshToken = answer.refreshToken;
  refreshed.expiresAt = serverClock_->now().addingTimeInterval(refreshedAccessLifetime);
  refreshed.refreshExpiresAt = answer.expiresAt;
  refreshed.userID = old.userID;
  refreshed.deviceID = old.deviceID;
  try {
    sessionStore_->save(refreshed);
  } catch (...) {
    return unavailable(SignInFailure::sessionNotStored());
  }
  return SessionOutcome::active(std::move(refreshed));
}

SessionOutcome SessionRefresher::refreshFailureOutcome(const Refusal& failure, const SessionSecrets& old) {
  if (failure.code && isDeadSessionWord(*failure.code)) {
    const StoredSession stored = sessionStore_->storedSession();
    if (stored.kind() == StoredSession::Kind::present) {
      const SessionSecrets& current = *stored.session();
      if (current.refreshToken != old.refreshToken && !current.isUnrecoverable(serverClock_->now())) {
        return SessionOutcome::active(current);
      }
    }
    sessionStore_->discard();
    nonceStore_->clear();
    return SessionOutcome::signedOut();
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

}  // namespace vesk
