/*
 * Signs a user in by e-mail code, identity token or Telegram widget, then pairs this device. Each
 * way obtains a verification token and hands it to exchange, which proves the device key, starts
 * the pairing and leaves awaitPairing to poll until finishPairing stores the session.
 * verifyInFlight_ admits one token flow at a time, and generation numbers taken at the start let a
 * late answer be recognised as stale. mutex_ guards this state and is released before network
 * calls, so state must be checked again after each of them.
 */
#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/sign_in/DeviceGrantPollOutcome.hpp"
#include "VeskKit/control_plane/sign_in/DeviceKeyAlgorithm.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerification.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/control_plane/sign_in/SignedPairingEnvelope.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/JSON.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk {

SignInCoordinator::SignInCoordinator(AuthClient client, std::shared_ptr<SessionStoring> sessionStore,
                                     std::shared_ptr<DPoPNonceStore> nonceStore,
                                     std::shared_ptr<DeviceKeyProviding> keyProvider, std::string pinnedPairingKeyHex,
                                     std::string appVersion, std::string platform, std::string deviceLabel,
                                     std::string installID)
    : client_(std::move(client)),
      sessionStore_(std::move(sessionStore)),
      nonceStore_(std::move(nonceStore)),
      keyProvider_(std::move(keyProvider)),
      appVersion_(std::move(appVersion)),
      platform_(std::move(platform)),
      deviceLabel_(std::move(deviceLabel)),
      installID_(std::move(installID)),
      pinnedPairingKeyHex_(std::move(pinnedPairingKeyHex)) {
  // Checked once here because the flows below follow these pointers without testing them.
  if (!sessionStore_ || !nonceStore_ || !keyProvider_) {
    throw std::invalid_argument("SignInCoordinator needs a session store, a nonce store and a key provider");
  }
}

std::int64_t SignInCoordinator::attemptsRemaining() const {
  std::lock_guard lock(mutex_);
  // Clamped so that callers never see a negative count.
  return std::max<std::int64_t>(0, maximumCodeAttempts - attemptsUsed_);
}

bool SignInCoordinator::hasPendingCode() const {
  std::lock_guard lock(mutex_);
  return pendingRequestID_.has_value();
}

// The tasks.

platform::Task<RequestCodeOutcome> SignInCoordinator::requestCode(std::string email) {
  // The closure owns the address, because the work may run after this function has returned.
  return runCall(calls_.reserve(*this),
                 [email = std::move(email)](SignInCoordinator& self) { return self.requestCodeNow(email); });
}

// The token flows answer busy (and a code without a request restartRequired)
// at their first step, before any pool work: only an admitted flow takes a
// thread.

platform::Task<SignInOutcome> SignInCoordinator::submitCode(std::string code) {
  // beginCodeFlow is the admission step: an outcome from it ends the task, while nullopt lets the
  // body run with the TokenFlow it filled in.
  return runTokenFlow(calls_.reserve(*this), &SignInCoordinator::beginCodeFlow,
                      [code = std::move(code)](SignInCoordinator& self, const TokenFlow& flow) {
                        return self.submitCodeNow(code, flow);
                      });
}

platform::Task<SignInOutcome> SignInCoordinator::signIn(SocialProvider provider, std::string idToken,
                                                        std::string nonce) {
  // An identity token needs no earlier request, so admission goes through beginTokenFlow, which
  // tests only whether another flow is running.
  return runTokenFlow(calls_.reserve(*this), &SignInCoordinator::beginTokenFlow,
                      [provider, idToken = std::move(idToken), nonce = std::move(nonce)](SignInCoordinator& self,
                                                                                         const TokenFlow& flow) {
                        return self.signInNow(provider, idToken, nonce, flow);
                      });
}

platform::Task<SignInOutcome> SignInCoordinator::signInWithTelegram(TelegramWidgetRequest request) {
  return runTokenFlow(calls_.reserve(*this), &SignInCoordinator::beginTokenFlow,
                      [request = std::move(request)](SignInCoordinator& self, const TokenFlow& flow) {
                        return self.signInWithTelegramNow(request, flow);
                      });
}

// Classification.

SignInFailure SignInCoordinator::fallbackFailure(const std::exception_ptr& error) {
  // Turns an error that is not a service refusal into a failure. A null error skips the rethrow
  // and counts as unreachable, as does any standard exception not singled out below.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::json::DecodingError&) {
    return SignInFailure::malformedResponse();
  } catch (const ControlPlaneOrigin::ValidationError&) {
    return SignInFailure::originRefused();
  } catch (const std::exception& other) {
    // Errors that passesThrough names must leave as exceptions; turning them into an outcome would
    // hide them from the task.
    if (platform::passesThrough(other)) throw;
  }
  return SignInFailure::unreachable();
}

SignInOutcome SignInCoordinator::telegramFailureOutcome(const std::exception_ptr& error) {
  // Refusals are looked for first, because fallbackFailure has no case for them and would lose
  // their status and code.
  if (const std::optional<AuthTransportError> refusal = refusalIn(error)) return providerRefusalOutcome(*refusal);
  return SignInOutcome::failed(fallbackFailure(error));
}

SignInOutcome SignInCoordinator::providerRefusalOutcome(const AuthTransportError& refusal) {
  // The service did not accept the sign-in data, so the user has to begin again rather than resend
  // it.
  if (refusal.status() == 401) return SignInOutcome::restartRequired();
  if (refusal.status() == 429) return SignInOutcome::rateLimited();
  return SignInOutcome::failed(SignInFailure::server(refusal.status(), refusal.code()));
}

// Gives the service's refusal if the error is one. Other standard exceptions are dropped here and
// yield nullopt, so callers pass the same error on to fallbackFailure, which still rethrows those
// that must pass through.
std::optional<AuthTransportError> SignInCoordinator::refusalIn(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const AuthTransportError& refusal) {
    return refusal;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

SignInOutcome SignInCoordinator::exchangeFailureOutcome(const AuthTransportError& error) {
  const std::int64_t status = error.status();
  const std::optional<std::string>& word = error.code();
  // An answer without a code matches no word and so falls to the general server failure.
  const auto is = [&word](std::string_view expected) { return word && *word == expected; };
  switch (status) {
    case 401:
      if (is("invalid_verification_token")) return SignInOutcome::restartRequired();
      if (is("device_public_key_proof_required")) {
        return SignInOutcome::failed(SignInFailure::devicePublicKeyProofRequired());
      }
      // A 401 with any other word is reported as a server failure with that word, not as a reason
      // to restart.
      break;
    case 404:
      return SignInOutcome::codeNotFound();
    case 409:
      if (is("device_limit_reached")) return SignInOutcome::deviceLimitReached();
      if (is("device_already_registered")) return SignInOutcome::deviceAlreadyRegistered();
      // This conflict restarts the sign-in, unlike the two above, which have outcomes of their
      // own.
      if (is("already_paired")) return SignInOutcome::restartRequired();
      break;
    case 410:
      return SignInOutcome::pairingExpired();
    case 429:
      return SignInOutcome::rateLimited();
    default:
      break;
  }
  return SignInOutcome::failed(SignInFailure::server(status, word));
}

// State.

std::optional<SignInOutcome> SignInCoordinator::beginCodeFlow(TokenFlow& flow) {
  std::lock_guard lock(mutex_);
  // Tested before the busy flag, so a code without a request gets restartRequired even while
  // another flow runs.
  if (!pendingRequestID_) return SignInOutcome::restartRequired();
  if (verifyInFlight_) return SignInOutcome::busy();
  verifyInFlight_ = true;
  // Generation and request id are copied under the same lock that sets the flag, so they belong
  // together. The body uses these copies and not the members, which a new code request may replace
  // meanwhile.
  flow.generation = exchangeGeneration_;
  flow.requestID = *pendingRequestID_;
  return std::nullopt;
}

std::optional<SignInOutcome> SignInCoordinator::beginTokenFlow(TokenFlow& flow) {
  std::lock_guard lock(mutex_);
  if (verifyInFlight_) return SignInOutcome::busy();
  verifyInFlight_ = true;
  flow.generation = exchangeGeneration_;
  return std::nullopt;
}

void SignInCoordinator::endTokenFlow() {
  std::lock_guard lock(mutex_);
  verifyInFlight_ = false;
}

void SignInCoordinator::endUnrunTokenFlow(const TokenFlow& flow) {
  // A body that ran cleared the flag itself when it returned. One that never
  // did (its call or its job could not be made) leaves it to the task.
  if (!flow.bodyRuns) endTokenFlow();
}

// The answer holds only for the moment of the call. Code that must act on it without a gap, as the
// attempt count in submitCodeNow does, compares under its own lock instead.
bool SignInCoordinator::generationMoved(std::int64_t generation) const {
  std::lock_guard lock(mutex_);
  return exchangeGeneration_ != generation;
}

void SignInCoordinator::resetPending(std::optional<std::int64_t> linkGeneration) {
  std::lock_guard lock(mutex_);
  resetPendingLocked(linkGeneration);
}

// The caller must hold mutex_. The e-mail state is cleared in every case, the device link only
// when no generation is given or the given one is current: with 3 passed and 4 current, the newer
// link stays.
void SignInCoordinator::resetPendingLocked(std::optional<std::int64_t> linkGeneration) {
  pendingRequestID_.reset();
  pendingEmail_.reset();
  attemptsUsed_ = 0;
  if (!linkGeneration || *linkGeneration == deviceLinkGeneration_) {
    pendingLink_.reset();
    deviceLinkInFlight_ = false;
  }
}

// The e-mail code.

RequestCodeOutcome SignInCoordinator::requestCodeNow(const std::string& email) {
  auto start = [this, &email] { return client_.emailStart(email); };
  const platform::Caught<EmailStartResponse> answer = platform::caught(start);
  // A failed request returns from this block before any state changes, so an earlier code stays
  // pending with its attempts as they were.
  if (!answer) {
    const std::optional<AuthTransportError> refusal = refusalIn(answer.error());
    if (!refusal) return RequestCodeOutcome::failed(fallbackFailure(answer.error()));
    const auto is = [&refusal](std::string_view word) { return refusal->code() && *refusal->code() == word; };
    // The words count only together with their status: invalid_email under a 503 becomes a plain
    // server failure.
    if (refusal->status() == 400 && is("invalid_email")) return RequestCodeOutcome::invalidEmail();
    if (refusal->status() == 400 && is("undeliverable_email")) return RequestCodeOutcome::undeliverableEmail();
    if (refusal->status() == 503 && is("email_send_failed")) return RequestCodeOutcome::undeliverable();
    if (refusal->status() == 429) return RequestCodeOutcome::rateLimited();
    return RequestCodeOutcome::failed(SignInFailure::server(refusal->status(), refusal->code()));
  }
  std::lock_guard lock(mutex_);
  pendingRequestID_ = answer->requestID;
  pendingEmail_ = email;
  // Makes token flows begun earlier stale: one that started at generation 4 finds 5 after its call
  // and answers restartRequired, so an old code cannot finish or use up attempts of the new
  // request.
  ++exchangeGeneration_;
  attemptsUsed_ = 0;
  return RequestCodeOutcome::sent(answer->expiresAt);
}

SignInOutcome SignInCoordinator::submitCodeNow(const std::string& code, const TokenFlow& flow) {
  // Clears verifyInFlight when the token flow returns, whatever it returns.
  const platform::ScopeEnd end([this] { endTokenFlow(); });
  const std::string& requestID = flow.requestID;
  const std::int64_t generation = flow.generation;

  auto verify = [this, &requestID, &code] { return client_.emailVerify(requestID, code); };
  const platform::Caught<EmailVerifyResponse> answer = platform::caught(verify);
  if (!answer) {
    const std::optional<AuthTransportError> refusal = refusalIn(answer.error());
    // No refusal means the code was not judged, so no attempt is counted.
    if (!refusal) return SignInOutcome::failed(fallbackFailure(answer.error()));
    // One lock covers the comparison, the count and the reset. If it were released in between, a
    // new request could arrive and be charged for this old code.
    std::lock_guard lock(mutex_);
    if (exchangeGeneration_ != generation) return SignInOutcome::restartRequired();
    if (refusal->status() == 401) {
      ++attemptsUsed_;
      // If the maximum were 3, the first two rejections would report 2 and 1 left, and the third
      // would drop the request and ask for a restart.
      const std::int64_t remaining = maximumCodeAttempts - attemptsUsed_;
      if (remaining > 0) return SignInOutcome::codeRejected(remaining);
      // The variant without its own lock is needed, as mutex_ is already held here.
      resetPendingLocked();
      return SignInOutcome::restartRequired();
    }
    // Being rate limited costs no attempt and keeps the request pending.
    if (refusal->status() == 429) return SignInOutcome::rateLimited();
    return SignInOutcome::failed(SignInFailure::server(refusal->status(), refusal->code()));
  }
  // The token belongs to a request that has been replaced, so it is dropped before any device is
  // paired with it.
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  return exchange(answer->verificationToken);
}

// Identity tokens.

SignInOutcome SignInCoordinator::signInNow(SocialProvider provider, const std::string& idToken,
                                           const std::string& nonce, const TokenFlow& flow) {
  // Clears verifyInFlight when the token flow returns, whatever it returns.
  const platform::ScopeEnd end([this] { endTokenFlow(); });
  const std::int64_t generation = flow.generation;

  auto signIn = [this, provider, &idToken, &nonce] {
    return client_.social(SocialSignInRequest{std::string(rawValue(provider)), idToken, nonce});
  };
  const platform::Caught<SocialSignInResponse> answer = platform::caught(signIn);
  if (!answer) {
    const std::optional<AuthTransportError> refusal = refusalIn(answer.error());
    // A failure without a refusal is reported as it is, even if the generation has moved; only
    // refusals and successes are tested for staleness.
    if (!refusal) return SignInOutcome::failed(fallbackFailure(answer.error()));
    if (generationMoved(generation)) return SignInOutcome::restartRequired();
    return providerRefusalOutcome(*refusal);
  }
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  return exchange(answer->verificationToken);
}

SignInOutcome SignInCoordinator::signInWithTelegramNow(const TelegramWidgetRequest& request, const TokenFlow& flow) {
  // Clears verifyInFlight when the token flow returns, whatever it returns.
  const platform::ScopeEnd end([this] { endTokenFlow(); });
  const std::int64_t generation = flow.generation;

  auto signIn = [this, &request] { return client_.telegramWidget(request); };
  const platform::Caught<SocialSignInResponse> answer = platform::caught(signIn);
  // Tested before the answer is looked at, so here even a connection failure becomes
  // restartRequired once a newer request exists.
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  if (!answer) return telegramFailureOutcome(answer.error());
  return exchange(answer->verificationToken);
}

// The exchange and the pairing wait.

std::optional<SignInCoordinator::PossessionProof> SignInCoordinator::proveDeviceKey() const {
  // Without a key there is nothing to prove, and exchange reports the device key as unavailable.
  const std::shared_ptr<DeviceKey> key = keyProvider_->deviceKey();
  if (!key) return std::nullopt;
  PossessionProof proven;
  proven.publicKeyHex = DeviceIdentity::wireHex(key->publicKey());
  proven.clientNonce = DeviceIdentity::makeClientNonce();
  // The proof is made over the same key text and nonce that are sent along with it. Both are kept
  // in the result because the pairing answer is later checked against them.
  proven.proof = DeviceIdentity::pairingPossessionProofHex(*key, proven.publicKeyHex, DeviceKeyAlgorithm::ecdsaP256,
                                                           proven.clientNonce);
  return proven;
}

// Trades a verification token for a session. The calling token flow holds verifyInFlight_
// throughout, including the pairing wait, so other token flows answer busy until this returns.
SignInOutcome SignInCoordinator::exchange(const std::string& verificationToken) {
  auto prove = [this] { return proveDeviceKey(); };
  const platform::Caught<std::optional<PossessionProof>> proven = platform::caught(prove);
  // A thrown error and a missing key end the same way. The first dereference below opens the
  // Caught, the second the optional.
  if (!proven || !*proven) return SignInOutcome::failed(SignInFailure::deviceKeyUnavailable());
  const PossessionProof& proof = **proven;

  // Both calls share one closure, so a refusal of either is classified in one place. Their order
  // is fixed: the second needs the pairing code that the first returns.
  auto pair = [this, &proof, &verificationToken] {
    StartPairingResponse started =
        client_.startPairing(StartPairingRequest(proof.publicKeyHex, platform_, appVersion_, proof.clientNonce,
                                                 std::string(keyProvider_->storageTier()), verificationToken,
                                                 proof.proof, installID_));
    // An empty label is sent as an absent member rather than as an empty string.
    const std::optional<std::string> label = deviceLabel_.empty() ? std::nullopt : std::optional(deviceLabel_);
    client_.pairWithToken(PairWithTokenRequest{verificationToken, started.pairingCode, label, std::nullopt});
    return started;
  };
  const platform::Caught<StartPairingResponse> started = platform::caught(pair);
  if (!started) {
    if (const std::optional<AuthTransportError> refusal = refusalIn(started.error())) {
      return exchangeFailureOutcome(*refusal);
    }
    return SignInOutcome::failed(fallbackFailure(started.error()));
  }
  // Two nonces are in play: the service's names the pairing to wait for, the client's must come
  // back in the signed answer. This flow belongs to no device link, hence no generation and no
  // link cancellation.
  return awaitPairing(started->nonce, proof.clientNonce, proof.publicKeyHex, std::nullopt, nullptr);
}

// Polls until the pairing has a result, and is shared with device links, which pass their
// generation. Once that generation is no longer current the answer is busy, and the newer link's
// state is left alone.
SignInOutcome SignInCoordinator::awaitPairing(const std::string& nonce, const std::string& expectedClientNonce,
                                              const std::string& expectedDevicePublicKeyHex,
                                              std::optional<std::int64_t> linkGeneration,
                                              std::shared_ptr<const platform::CancellationToken> linkCancellation) {
  // The poll also ends when the link is cancelled, so a cancelled link never
  // leaves a transfer waiting out its ten minutes.
  const auto pollCancellation = linkCancellation
                                    ? std::make_shared<const platform::CancellationToken>(
                                          std::vector<std::shared_ptr<const platform::CancellationToken>>{
                                              platform::currentCancellation(), std::move(linkCancellation)})
                                    : platform::currentCancellation();
  auto wait = [this, &nonce, &pollCancellation] {
    // The combined token is in force only for this call, so isCurrentlyCancelled in the handler
    // below asks about the task itself again.
    const platform::CancellationScope scope(pollCancellation);
    return client_.waitForPairing(nonce);
  };
  // Once, and twice more after answers that say the long poll ended
  // without a result.
  for (int retries = 0;; ++retries) {
    // An optional, so that the result can be created inside the try block and read after it.
    std::optional<platform::Caught<AuthClient::PairingPoll>> waited;
    try {
      waited.emplace(platform::caught(wait));
    } catch (const platform::CancellationError&) {
      // Ended by the link's own cancellation rather than the task's: the
      // link has moved on.
      if (!platform::isCurrentlyCancelled() && linkMoved(linkGeneration)) return SignInOutcome::busy();
      // The task itself was cancelled, or the link is still current, so the cancellation goes on
      // to the caller.
      throw;
    }
    const platform::Caught<AuthClient::PairingPoll>& poll = *waited;
    if (!poll) {
      // Also called for its side effect: errors that must pass through are rethrown here. Of the
      // kinds it returns, only originRefused is kept, and it is reported even when the link has
      // moved on; the others become unreachable below.
      const SignInFailure failure = fallbackFailure(poll.error());
      if (failure.kind() == SignInFailure::Kind::originRefused) return SignInOutcome::failed(failure);
      if (linkMoved(linkGeneration)) return SignInOutcome::busy();
      return SignInOutcome::failed(SignInFailure::unreachable());
    }
    // A moved link must not have its answer verified or stored, so this stands before any of that.
    if (linkMoved(linkGeneration)) return SignInOutcome::busy();

    // Starts as false for each poll, because verifyPairing sets it only when it refuses an answer
    // with a PairingVerificationError.
    bool judgedByDeviceClock = false;
    const PairingVerification verdict =
        verifyPairing(*poll, expectedClientNonce, expectedDevicePublicKeyHex, judgedByDeviceClock);
    const std::string body = platform::string(poll->body);
    std::optional<std::string> word;
    try {
      // Bodies that are not error envelopes are expected here, a signed pairing among them; they
      // leave the word empty.
      word = VeskJSON::decoder().decode<APIErrorEnvelope>(body).error;
    } catch (const platform::json::DecodingError&) {
    }

    const DeviceGrantPollOutcome outcome = DeviceGrantPollOutcome::from(poll->status, word, verdict);
    using Case = DeviceGrantPollOutcome::Case;
    // The refusal rests on this device's clock, so the user is told about the clock instead of
    // getting the general unverified outcome. The pending state is cleared too, which a plain
    // unverified answer does not do.
    if (judgedByDeviceClock && outcome.caseOf() == Case::unverified) {
      resetPending(linkGeneration);
      return SignInOutcome::failed(SignInFailure::clockSkew(std::nullopt));
    }
    switch (outcome.caseOf()) {
      case Case::paired:
        return finishPairing(*outcome.pairing(), linkGeneration);
      case Case::unexpected:
        return SignInOutcome::failed(SignInFailure::server(outcome.status(), outcome.code()));
      case Case::unverified:
        return SignInOutcome::unverified();
      case Case::timedOut:
        // retries is 0 and 1 for the first two timeouts, which poll again with the same nonce; the
        // third finds 2 and gives up.
        if (retries == 2) {
          resetPending(linkGeneration);
          return SignInOutcome::pairingExpired();
        }
        continue;
      // The three share one outcome, as the pairing is over in each case and only a new sign-in
      // can help.
      case Case::denied:
      case Case::expired:
      case Case::notFound:
        resetPending(linkGeneration);
        return SignInOutcome::pairingExpired();
      case Case::invalidNonce:
        // Waiting again with a refused nonce would not help, so the pending state goes as well.
        resetPending(linkGeneration);
        return SignInOutcome::failed(SignInFailure::server(400, word));
    }
    // Each case above returns or continues, so this is reached only by a value that none of them
    // names.
    return SignInOutcome::failed(SignInFailure::server(poll->status, word));
  }
}

PairingVerification SignInCoordinator::verifyPairing(const AuthClient::PairingPoll& poll,
                                                     const std::string& expectedClientNonce,
                                                     const std::string& expectedDevicePublicKeyHex,
                                                     bool& judgedByDeviceClock) const {
  const std::string body = platform::string(poll.body);
  // An answer with nothing to verify gives none rather than failed, so that a timeout or an error
  // status is not mistaken for a bad signature.
  if (poll.status != 200 || body.empty()) return PairingVerification::none();
  // Parsing happens inside the closure, so an unreadable envelope ends as failed, just like one
  // that does not verify. The checks get both this device's time and the server's date.
  auto verify = [&] {
    return VerifiedPairing(SignedPairingEnvelope::fromJSON(body), expectedClientNonce, expectedDevicePublicKeyHex,
                           pinnedPairingKeyHex_, Date::now(), poll.serverDate);
  };
  platform::Caught<VerifiedPairing> verified = platform::caught(verify);
  if (verified) return PairingVerification::verified(std::move(*verified));
  try {
    std::rethrow_exception(verified.error());
  } catch (const PairingVerificationError& refusal) {
    // Only this one fact about the refusal leaves the function; the verdict itself is the same for
    // every reason.
    judgedByDeviceClock = refusal.isClockSkew();
  } catch (const std::exception&) {
  }
  return PairingVerification::failed();
}

bool SignInCoordinator::linkMoved(std::optional<std::int64_t> linkGeneration) const {
  // A sign-in without a link has nothing that could move on.
  if (!linkGeneration) return false;
  std::lock_guard lock(mutex_);
  return *linkGeneration != deviceLinkGeneration_;
}

// Turns a verified pairing into a stored session. The pending state is cleared only after the save
// has succeeded, so both failure returns leave it as it was.
SignInOutcome SignInCoordinator::finishPairing(const VerifiedPairing& pairing,
                                               std::optional<std::int64_t> linkGeneration) {
  const SignedPairingEnvelope& envelope = pairing.envelope();
  // Kept even when the session cannot be: the nonce is the service's, good
  // for the next signed request whatever happens here.
  nonceStore_->store(envelope.dpopNonce, envelope.dpopNonceExpiresIn, Date::now());

  const std::optional<Date> refreshExpiry = VeskJSON::rfc3339(envelope.refreshExpiresAtRaw);
  // The refresh expiry is still raw text in the envelope, so a verified answer can fail here if
  // that text is not a valid date.
  if (!refreshExpiry) return SignInOutcome::failed(SignInFailure::malformedResponse());

  SessionSecrets session;
  session.jwt = envelope.jwt;
  session.refreshToken = envelope.refreshToken;
  session.expiresAt = pairing.expiresAt();
  // The refresh expiry is never earlier than the session's own: with a session ending at 12:00 and
  // a refresh expiry of 11:00, 12:00 is kept.
  session.refreshExpiresAt = std::max(*refreshExpiry, pairing.expiresAt());
  session.userID = envelope.userID;
  session.deviceID = envelope.deviceID;
  auto store = [this, &session] { sessionStore_->save(session); };
  if (!platform::caught(store)) return SignInOutcome::failed(SignInFailure::sessionNotStored());
  resetPending(linkGeneration);
  // The move comes last because the save above reads the same object.
  return SignInOutcome::signedIn(std::move(session));
}

}  // namespace vesk
