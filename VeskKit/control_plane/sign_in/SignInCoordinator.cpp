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
#include "platform/core/JSON.hpp"

namespace vesk {

namespace {

// Clears verifyInFlight when a token flow that took it returns, whatever
// it returns.
template <class End>
class ScopeEnd {
 public:
  explicit ScopeEnd(End end) : end_(std::move(end)) {}
  ScopeEnd(const ScopeEnd&) = delete;
  ScopeEnd& operator=(const ScopeEnd&) = delete;
  ~ScopeEnd() { end_(); }

 private:
  End end_;
};

}  // namespace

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
  if (!sessionStore_ || !nonceStore_ || !keyProvider_) {
    throw std::invalid_argument("SignInCoordinator needs a session store, a nonce store and a key provider");
  }
}

std::int64_t SignInCoordinator::attemptsRemaining() const {
  std::lock_guard lock(mutex_);
  return std::max<std::int64_t>(0, maximumCodeAttempts - attemptsUsed_);
}

bool SignInCoordinator::hasPendingCode() const {
  std::lock_guard lock(mutex_);
  return pendingRequestID_.has_value();
}

// The tasks.

platform::Task<RequestCodeOutcome> SignInCoordinator::requestCode(std::string email) {
  auto work = [this, &email] {
    const platform::CallGroup::Call call = calls_.enter();
    return requestCodeNow(email);
  };
  co_return co_await platform::onNetwork(work);
}

// The token flows answer busy (and a code without a request restartRequired)
// right here, before any pool work: only an admitted flow takes a thread.

platform::Task<SignInOutcome> SignInCoordinator::submitCode(std::string code) {
  TokenFlow flow;
  if (std::optional<SignInOutcome> refusal = beginCodeFlow(flow)) co_return std::move(*refusal);
  auto work = [this, &code, &flow] {
    const platform::CallGroup::Call call = calls_.enter();
    return submitCodeNow(code, flow);
  };
  co_return co_await platform::onNetwork(work);
}

platform::Task<SignInOutcome> SignInCoordinator::signIn(SocialProvider provider, std::string idToken,
                                                        std::string nonce) {
  TokenFlow flow;
  if (!beginTokenFlow(flow.generation)) co_return SignInOutcome::busy();
  auto work = [this, provider, &idToken, &nonce, &flow] {
    const platform::CallGroup::Call call = calls_.enter();
    return signInNow(provider, idToken, nonce, flow);
  };
  co_return co_await platform::onNetwork(work);
}

platform::Task<SignInOutcome> SignInCoordinator::signInWithTelegram(TelegramWidgetRequest request) {
  TokenFlow flow;
  if (!beginTokenFlow(flow.generation)) co_return SignInOutcome::busy();
  auto work = [this, &request, &flow] {
    const platform::CallGroup::Call call = calls_.enter();
    return signInWithTelegramNow(request, flow);
  };
  co_return co_await platform::onNetwork(work);
}

// Classification.

SignInFailure SignInCoordinator::fallbackFailure(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::json::DecodingError&) {
    return SignInFailure::malformedResponse();
  } catch (const ControlPlaneOrigin::ValidationError&) {
    return SignInFailure::originRefused();
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
  }
  // A transfer that failed because the operation was cancelled ends it as
  // cancelled, not as a network failure.
  platform::throwIfCancelled();
  return SignInFailure::unreachable();
}

SignInOutcome SignInCoordinator::telegramFailureOutcome(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const AuthTransportError& refusal) {
    if (refusal.status() == 401) return SignInOutcome::restartRequired();
    if (refusal.status() == 429) return SignInOutcome::rateLimited();
    return SignInOutcome::failed(SignInFailure::server(refusal.status(), refusal.code()));
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
  }
  return SignInOutcome::failed(fallbackFailure(error));
}

SignInOutcome SignInCoordinator::exchangeFailureOutcome(const AuthTransportError& error) {
  const std::int64_t status = error.status();
  const std::optional<std::string>& word = error.code();
  const auto is = [&word](std::string_view expected) { return word && *word == expected; };
  switch (status) {
    case 401:
      if (is("invalid_verification_token")) return SignInOutcome::restartRequired();
      if (is("device_public_key_proof_required")) {
        return SignInOutcome::failed(SignInFailure::devicePublicKeyProofRequired());
      }
      break;
    case 404:
      return SignInOutcome::codeNotFound();
    case 409:
      if (is("device_limit_reached")) return SignInOutcome::deviceLimitReached();
      if (is("device_already_registered")) return SignInOutcome::deviceAlreadyRegistered();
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
  if (!pendingRequestID_) return SignInOutcome::restartRequired();
  if (verifyInFlight_) return SignInOutcome::busy();
  verifyInFlight_ = true;
  flow.generation = exchangeGeneration_;
  flow.requestID = *pendingRequestID_;
  return std::nullopt;
}

bool SignInCoordinator::beginTokenFlow(std::int64_t& generation) {
  std::lock_guard lock(mutex_);
  if (verifyInFlight_) return false;
  verifyInFlight_ = true;
  generation = exchangeGeneration_;
  return true;
}

void SignInCoordinator::endTokenFlow() {
  std::lock_guard lock(mutex_);
  verifyInFlight_ = false;
}

bool SignInCoordinator::generationMoved(std::int64_t generation) const {
  std::lock_guard lock(mutex_);
  return exchangeGeneration_ != generation;
}

void SignInCoordinator::resetPending(std::optional<std::int64_t> linkGeneration) {
  std::lock_guard lock(mutex_);
  resetPendingLocked(linkGeneration);
}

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
  try {
    const EmailStartResponse answer = client_.emailStart(email);
    std::lock_guard lock(mutex_);
    pendingRequestID_ = answer.requestID;
    pendingEmail_ = email;
    ++exchangeGeneration_;
    attemptsUsed_ = 0;
    return RequestCodeOutcome::sent(answer.expiresAt);
  } catch (const AuthTransportError& error) {
    const auto is = [&error](std::string_view word) { return error.code() && *error.code() == word; };
    if (error.status() == 400 && is("invalid_email")) return RequestCodeOutcome::invalidEmail();
    if (error.status() == 400 && is("undeliverable_email")) return RequestCodeOutcome::undeliverableEmail();
    if (error.status() == 503 && is("email_send_failed")) return RequestCodeOutcome::undeliverable();
    if (error.status() == 429) return RequestCodeOutcome::rateLimited();
    return RequestCodeOutcome::failed(SignInFailure::server(error.status(), error.code()));
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return RequestCodeOutcome::failed(fallbackFailure(std::current_exception()));
  }
}

SignInOutcome SignInCoordinator::submitCodeNow(const std::string& code, const TokenFlow& flow) {
  const ScopeEnd end([this] { endTokenFlow(); });
  const std::string& requestID = flow.requestID;
  const std::int64_t generation = flow.generation;

  std::optional<EmailVerifyResponse> answer;
  try {
    answer = client_.emailVerify(requestID, code);
  } catch (const AuthTransportError& error) {
    std::lock_guard lock(mutex_);
    if (exchangeGeneration_ != generation) return SignInOutcome::restartRequired();
    if (error.status() == 401) {
      ++attemptsUsed_;
      const std::int64_t remaining = maximumCodeAttempts - attemptsUsed_;
      if (remaining > 0) return SignInOutcome::codeRejected(remaining);
      resetPendingLocked();
      return SignInOutcome::restartRequired();
    }
    if (error.status() == 429) return SignInOutcome::rateLimited();
    return SignInOutcome::failed(SignInFailure::server(error.status(), error.code()));
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return SignInOutcome::failed(fallbackFailure(std::current_exception()));
  }
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  return exchange(answer->verificationToken);
}

// Identity tokens.

SignInOutcome SignInCoordinator::signInNow(SocialProvider provider, const std::string& idToken,
                                           const std::string& nonce, const TokenFlow& flow) {
  const ScopeEnd end([this] { endTokenFlow(); });
  const std::int64_t generation = flow.generation;

  std::optional<SocialSignInResponse> answer;
  try {
    answer = client_.social(SocialSignInRequest{std::string(rawValue(provider)), idToken, nonce});
  } catch (const AuthTransportError& error) {
    if (generationMoved(generation)) return SignInOutcome::restartRequired();
    if (error.status() == 401) return SignInOutcome::restartRequired();
    if (error.status() == 429) return SignInOutcome::rateLimited();
    return SignInOutcome::failed(SignInFailure::server(error.status(), error.code()));
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return SignInOutcome::failed(fallbackFailure(std::current_exception()));
  }
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  return exchange(answer->verificationToken);
}

SignInOutcome SignInCoordinator::signInWithTelegramNow(const TelegramWidgetRequest& request, const TokenFlow& flow) {
  const ScopeEnd end([this] { endTokenFlow(); });
  const std::int64_t generation = flow.generation;

  std::optional<SocialSignInResponse> answer;
  try {
    answer = client_.telegramWidget(request);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    if (generationMoved(generation)) return SignInOutcome::restartRequired();
    return telegramFailureOutcome(std::current_exception());
  }
  if (generationMoved(generation)) return SignInOutcome::restartRequired();
  return exchange(answer->verificationToken);
}

// The exchange and the pairing wait.

SignInOutcome SignInCoordinator::exchange(const std::string& verificationToken) {
  std::string publicKeyHex;
  std::string clientNonce;
  std::string proof;
  try {
    const std::shared_ptr<DeviceKey> key = keyProvider_->deviceKey();
    if (!key) return SignInOutcome::failed(SignInFailure::deviceKeyUnavailable());
    publicKeyHex = DeviceIdentity::wireHex(key->publicKey());
    clientNonce = DeviceIdentity::makeClientNonce();
    proof = DeviceIdentity::pairingPossessionProofHex(*key, publicKeyHex, DeviceKeyAlgorithm::ecdsaP256, clientNonce);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return SignInOutcome::failed(SignInFailure::deviceKeyUnavailable());
  }

  std::optional<StartPairingResponse> started;
  try {
    started = client_.startPairing(StartPairingRequest(publicKeyHex, platform_, appVersion_, clientNonce,
                                                       std::string(keyProvider_->storageTier()), verificationToken,
                                                       proof, installID_));
    const std::optional<std::string> label = deviceLabel_.empty() ? std::nullopt : std::optional(deviceLabel_);
    client_.pairWithToken(PairWithTokenRequest{verificationToken, started->pairingCode, label, std::nullopt});
  } catch (const AuthTransportError& error) {
    return exchangeFailureOutcome(error);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return SignInOutcome::failed(fallbackFailure(std::current_exception()));
  }
  return awaitPairing(started->nonce, clientNonce, publicKeyHex, std::nullopt, nullptr);
}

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
  // Once, and twice more after answers that say the long poll ended
  // without a result.
  for (int retries = 0;; ++retries) {
    AuthClient::PairingPoll poll;
    try {
      const platform::CancellationScope scope(pollCancellation);
      poll = client_.waitForPairing(nonce);
    } catch (const ControlPlaneOrigin::ValidationError&) {
      return SignInOutcome::failed(SignInFailure::originRefused());
    } catch (const platform::CancellationError&) {
      throw;
    } catch (const std::exception&) {
      platform::throwIfCancelled();
      if (linkGeneration) {
        std::lock_guard lock(mutex_);
        if (*linkGeneration != deviceLinkGeneration_) return SignInOutcome::busy();
      }
      return SignInOutcome::failed(SignInFailure::unreachable());
    }

    if (linkGeneration) {
      std::lock_guard lock(mutex_);
      if (*linkGeneration != deviceLinkGeneration_) return SignInOutcome::busy();
    }

    const std::string body = platform::string(poll.body);
    PairingVerification verdict = PairingVerification::none();
    bool judgedByDeviceClock = false;
    if (poll.status == 200 && !body.empty()) {
      try {
        verdict = PairingVerification::verified(VerifiedPairing(SignedPairingEnvelope::fromJSON(body),
                                                                expectedClientNonce, expectedDevicePublicKeyHex,
                                                                pinnedPairingKeyHex_, Date::now(), poll.serverDate));
      } catch (const PairingVerificationError& error) {
        verdict = PairingVerification::failed();
        judgedByDeviceClock = error.isClockSkew();
      } catch (const platform::CancellationError&) {
        throw;
      } catch (const std::exception&) {
        verdict = PairingVerification::failed();
      }
    }

    std::optional<std::string> word;
    try {
      word = VeskJSON::decoder().decode<APIErrorEnvelope>(body).error;
    } catch (const platform::json::DecodingError&) {
    }

    const DeviceGrantPollOutcome outcome = DeviceGrantPollOutcome::from(poll.status, word, verdict);
    using Case = DeviceGrantPollOutcome::Case;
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
        if (retries == 2) {
          resetPending(linkGeneration);
          return SignInOutcome::pairingExpired();
        }
        continue;
      case Case::denied:
      case Case::expired:
      case Case::notFound:
        resetPending(linkGeneration);
        return SignInOutcome::pairingExpired();
      case Case::invalidNonce:
        resetPending(linkGeneration);
        return SignInOutcome::failed(SignInFailure::server(400, word));
    }
    return SignInOutcome::failed(SignInFailure::server(poll.status, word));
  }
}

SignInOutcome SignInCoordinator::finishPairing(const VerifiedPairing& pairing,
                                               std::optional<std::int64_t> linkGeneration) {
  const SignedPairingEnvelope& envelope = pairing.envelope();
  // Kept even when the session cannot be: the nonce is the service's, good
  // for the next signed request whatever happens here.
  nonceStore_->store(envelope.dpopNonce, envelope.dpopNonceExpiresIn, Date::now());

  const std::optional<Date> refreshExpiry = VeskJSON::rfc3339(envelope.refreshExpiresAtRaw);
  if (!refreshExpiry) return SignInOutcome::failed(SignInFailure::malformedResponse());

  SessionSecrets session;
  session.jwt = envelope.jwt;
  session.refreshToken = envelope.refreshToken;
  session.expiresAt = pairing.expiresAt();
  session.refreshExpiresAt = std::max(*refreshExpiry, pairing.expiresAt());
  session.userID = envelope.userID;
  session.deviceID = envelope.deviceID;
  try {
    sessionStore_->save(session);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    return SignInOutcome::failed(SignInFailure::sessionNotStored());
  }
  resetPending(linkGeneration);
  return SignInOutcome::signedIn(std::move(session));
}

}  // namespace vesk
