#pragma once

// Drives a device's sign-in from the user's first step to a device-bound
// session in the keychain: an e-mail code, an Apple or Google identity
// token, or a Telegram login ends in a verification token, which is
// exchanged for a pairing bound to the device key; the coordinator then
// waits for the signed pairing answer, verifies it against the pinned
// pairing key, stores its server nonce and saves the session. Every
// failure ends a step in an outcome value; a step throws only what passes
// through (platform::passesThrough): a CancellationError when its task is
// cancelled (below), and programming errors.
//
// Concurrency. The coordinator is an actor: its state is guarded by one
// mutex that is never held across a call to the sign-in client, so other
// operations run while one waits on the network, exactly at those points.
// Two guards keep such interleavings sound: verifyInFlight admits one token
// flow (code, identity token, Telegram) at a time, and exchangeGeneration,
// moved only by a successful requestCode, makes a token flow whose first
// answer arrives after a new code request end in restartRequired. The
// device link and the device grant have guards of their own:
// deviceLinkInFlight admits one link or grant at a time across both flows,
// and deviceLinkGeneration, raised by every start and every cancellation,
// makes any link or grant step whose answer arrives after it moved end in
// busy without touching the state the newer step owns. A step compares the
// generation and changes the state under one hold of the lock, so a
// cancellation lands either wholly before or wholly after it.
//
// Each operation is a task whose blocking body runs on the network pool
// (onNetwork), which grows for the token flows and awaitDeviceLink: they end
// in the pairing wait, a long poll of up to ten minutes repeated up to three
// times. Key, proof, verification, nonce-store and session-store calls are
// made on that same thread.
//
// Cancellation and ownership. Cancelling an operation's task ends its
// transfer at once, and the task then throws
// CancellationError (no outcome: the state is left as a failed call leaves
// it). cancelDeviceLink also ends the link's long poll, which then ends in
// busy as documented.
//
// The coordinator may be let go at any time, with tasks it handed out still
// on their way. Its destruction cancels the bodies running (a transfer ends
// at once; a body applying an answer finishes applying it, so the session
// may be stored) and waits until they have returned. It does not wait for a
// task whose body has not begun (made and not yet awaited, or its body still
// waiting for a network thread): that may be queued behind the very thread
// that destroys the coordinator. Every task it handed out, whatever step it
// was at, then ends with CancellationError and touches nothing of the
// coordinator once it is gone; no request is sent once the destruction has
// returned.

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"
#include "VeskKit/control_plane/pipeline/DeviceKeyProviding.hpp"
#include "VeskKit/control_plane/session_store/SessionStoring.hpp"
#include "VeskKit/control_plane/sign_in/AuthClient.hpp"
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerification.hpp"
#include "VeskKit/control_plane/sign_in/SignInFailure.hpp"
#include "VeskKit/control_plane/sign_in/SignInOutcome.hpp"
#include "VeskKit/control_plane/sign_in/SocialProvider.hpp"
#include "VeskKit/control_plane/sign_in/TelegramWidgetRequest.hpp"
#include "VeskKit/control_plane/sign_in/VerifiedPairing.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/CallGroup.hpp"
#include "platform/core/Cancellation.hpp"
#include "platform/core/ScopeEnd.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class SignInCoordinator {
 public:
  // Code attempts per code request: the fifth refused code ends it.
  static constexpr std::int64_t maximumCodeAttempts = 5;

  // `pinnedPairingKeyHex` is the Ed25519 key pairing answers must be signed
  // with (the kit's is VeskSecurityConstants::pairingResponseSigningKeyHex());
  // `deviceLabel` is sent only when not empty. The stores and the key
  // provider must not be null.
  SignInCoordinator(AuthClient client, std::shared_ptr<SessionStoring> sessionStore,
                    std::shared_ptr<DPoPNonceStore> nonceStore, std::shared_ptr<DeviceKeyProviding> keyProvider,
                    std::string pinnedPairingKeyHex, std::string appVersion, std::string platform,
                    std::string deviceLabel, std::string installID);
  SignInCoordinator(const SignInCoordinator&) = delete;
  SignInCoordinator& operator=(const SignInCoordinator&) = delete;

  // maximumCodeAttempts less the codes refused for the pending request,
  // never below 0.
  std::int64_t attemptsRemaining() const;
  // Whether an e-mail code request waits for its code.
  bool hasPendingCode() const;

  // Asks for an e-mail code for the address as given (nothing is checked
  // here). On success the request becomes the pending one, its attempts
  // start again and the exchange generation moves; on failure the pending
  // state stays as it was. Tests no flag.
  platform::Task<RequestCodeOutcome> requestCode(std::string email);

  // Verifies `code` for the pending request and, when it passes, pairs the
  // device with the verification token. restartRequired without a pending
  // request; busy while another token flow is in flight.
  platform::Task<SignInOutcome> submitCode(std::string code);

  // Signs in with an identity token the provider issued for `nonce`; busy
  // while another token flow is in flight.
  platform::Task<SignInOutcome> signIn(SocialProvider provider, std::string idToken, std::string nonce);

  // Signs in with the Telegram login widget's data, passed through as
  // given; busy while another token flow is in flight.
  platform::Task<SignInOutcome> signInWithTelegram(TelegramWidgetRequest request);

  // The outcome of a failed Telegram call: an AuthTransportError 401 gives
  // restartRequired, 429 rateLimited, any other status failed(server);
  // any other std::exception the fallback (decoding error:
  // malformedResponse; origin check: originRefused; anything else:
  // unreachable). What passes through (platform::passesThrough: a
  // CancellationError, a send its task's cancellation ended included, and a
  // programming error), and what is not a std::exception, propagates.
  static SignInOutcome telegramFailureOutcome(const std::exception_ptr& error);

  // The device class word of every device-start request.
  static constexpr std::string_view deviceGrantClass = "tv";

  // Registers this device's key for a device link and gives the pairing
  // code to show, which a signed-in device approves. busy, sending nothing,
  // while a link or grant is in flight, and when the start was superseded
  // (cancelled, or replaced by a newer start) before its answer arrived. A
  // start that ends without a pending link, however it ends (a failure, its
  // task's cancellation, a programming error), allows a new one at once.
  platform::Task<DeviceLinkOutcome> startDeviceLink();

  // Waits for the approval of the pending link or grant, verifies the signed
  // answer and stores the session. restartRequired, sending nothing, when
  // none is pending; busy when the link is cancelled or replaced while the
  // long poll waits (seen at its next answer). Tests no flag: two waits both
  // poll, and the first to end clears the pending link.
  platform::Task<SignInOutcome> awaitDeviceLink();

  // Abandons the link or grant, pending or still starting: every step still
  // waiting for an answer ends in busy when it arrives (the long poll's
  // transfer is ended at once), and a new start is accepted at once. Safe
  // from any thread; never blocks on the network.
  void cancelDeviceLink();

  // Asks for a device grant (a user code shown on a television-class device)
  // and makes it the pending link, with an empty client nonce. busy as for
  // startDeviceLink.
  platform::Task<DeviceGrantOutcome> startDeviceGrant();

  // Fresh codes for the pending grant, asked with its first start's pairing
  // nonce. expired, sending nothing, when no grant is pending; busy when the
  // grant was cancelled or replaced meanwhile. Leaves the pending grant as it
  // was whatever the answer: ending it is the caller's decision.
  platform::Task<DeviceGrantOutcome> rotateDeviceGrant();

 private:
  // The device link or grant this device waits for.
  struct PendingDeviceLink {
    std::string nonce;
    std::string clientNonce;
    std::string publicKeyHex;
  };

  // What a pairing sends to prove it holds the device key.
  struct PossessionProof {
    std::string publicKeyHex;
    std::string clientNonce;
    std::string proof;
  };

  // A token flow admitted before its body runs: the exchange generation it
  // started under and, for a code, the request it answers.
  struct TokenFlow {
    std::int64_t generation = 0;
    std::string requestID;
    // Set on the pool thread as the body starts; read by the task once the
    // body's job has resumed it (or could not be posted).
    bool bodyRuns = false;
  };

  using Reserved = platform::CallGroup::Reserved<SignInCoordinator>;
  using Admission = std::optional<SignInOutcome> (SignInCoordinator::*)(TokenFlow&);

  // The tasks the operations hand out. Static, as they may run once the
  // coordinator is gone: they reach it only through `coordinator`, reserved
  // as the operation is called. Each ends with CancellationError, touching
  // nothing of the coordinator, when the coordinator is gone before a step
  // of it runs, or went while its body ran.
  //
  // `body(coordinator)` run on the network pool as the coordinator's call.
  template <class Body>
  static platform::Task<std::invoke_result_t<Body&, SignInCoordinator&>> runCall(Reserved coordinator, Body body);
  // A token flow: admitted by `admit`, whose refusal is the answer, given
  // before any pool work; then `body(coordinator, flow)` as runCall's.
  template <class Body>
  static platform::Task<SignInOutcome> runTokenFlow(Reserved coordinator, Admission admit, Body body);

  // The blocking bodies of the operations; each takes the lock only to read
  // or change the state, never across a client call. The token flows' bodies
  // run admitted (verifyInFlight taken) and clear the flag when they end.
  RequestCodeOutcome requestCodeNow(const std::string& email);
  SignInOutcome submitCodeNow(const std::string& code, const TokenFlow& flow);
  SignInOutcome signInNow(SocialProvider provider, const std::string& idToken, const std::string& nonce,
                          const TokenFlow& flow);
  SignInOutcome signInWithTelegramNow(const TelegramWidgetRequest& request, const TokenFlow& flow);
  DeviceLinkOutcome startDeviceLinkNow();
  SignInOutcome awaitDeviceLinkNow();
  DeviceGrantOutcome startDeviceGrantNow();
  DeviceGrantOutcome rotateDeviceGrantNow();

  // The device-start call for this device's key; `nonce` absent for a new
  // grant, the pending grant's for a rotation.
  DeviceGrantOutcome requestDeviceGrant(const std::string& publicKeyHex, const std::optional<std::string>& nonce);

  // Takes deviceLinkInFlight and raises the link generation, giving its new
  // value; false, changing nothing, when a link or grant is in flight.
  bool beginDeviceLink(std::int64_t& generation);
  // Clears deviceLinkInFlight when `generation` is still current, so a step
  // superseded meanwhile leaves the newer step's flag alone.
  void endDeviceLinkStart(std::int64_t generation);

  // Admits a code flow: restartRequired without a pending request, busy
  // while a flow is in flight; otherwise takes verifyInFlight, fills `flow`
  // and gives nothing.
  std::optional<SignInOutcome> beginCodeFlow(TokenFlow& flow);
  // Admits an identity-token or Telegram flow: busy while a flow is in
  // flight; otherwise takes verifyInFlight and the current generation.
  std::optional<SignInOutcome> beginTokenFlow(TokenFlow& flow);
  void endTokenFlow();
  void endUnrunTokenFlow(const TokenFlow& flow);
  bool generationMoved(std::int64_t generation) const;

  // The device key's public hex, a fresh client nonce and the proof over
  // both; none without a device key. A failing key throws.
  std::optional<PossessionProof> proveDeviceKey() const;
  SignInOutcome exchange(const std::string& verificationToken);
  static SignInOutcome exchangeFailureOutcome(const AuthTransportError& error);
  // The service's refusal of a provider's token (social or Telegram): 401
  // restartRequired, 429 rateLimited, any other status failed(server).
  static SignInOutcome providerRefusalOutcome(const AuthTransportError& refusal);
  // `linkCancellation` (the link's, for a device link or grant) also ends
  // the poll's transfer.
  SignInOutcome awaitPairing(const std::string& nonce, const std::string& expectedClientNonce,
                             const std::string& expectedDevicePublicKeyHex, std::optional<std::int64_t> linkGeneration,
                             std::shared_ptr<const platform::CancellationToken> linkCancellation);
  // The verdict on a pairing poll's answer; `judgedByDeviceClock` tells a
  // refusal that rests on this device's clock.
  PairingVerification verifyPairing(const AuthClient::PairingPoll& poll, const std::string& expectedClientNonce,
                                    const std::string& expectedDevicePublicKeyHex, bool& judgedByDeviceClock) const;
  // True when the wait belongs to a link that was cancelled or replaced.
  bool linkMoved(std::optional<std::int64_t> linkGeneration) const;
  SignInOutcome finishPairing(const VerifiedPairing& pairing, std::optional<std::int64_t> linkGeneration);
  // Clears the pending state. Given the generation of the link a pairing wait
  // belongs to, the link state is cleared only while that link is still the
  // current one: a cancellation or newer start that slipped in after the
  // wait's last generation check owns it by then.
  void resetPending(std::optional<std::int64_t> linkGeneration = std::nullopt);
  // Under the lock.
  void resetPendingLocked(std::optional<std::int64_t> linkGeneration = std::nullopt);

  // The failure of a call that the service did not refuse: a decoding
  // error is malformedResponse, the origin check originRefused, anything
  // else unreachable. Throws CancellationError when the calling work is
  // cancelled; a cancellation or a programming error it is given goes on.
  static SignInFailure fallbackFailure(const std::exception_ptr& error);
  // The service's refusal `error` holds, if it is one.
  static std::optional<AuthTransportError> refusalIn(const std::exception_ptr& error);

  const AuthClient client_;
  const std::shared_ptr<SessionStoring> sessionStore_;
  const std::shared_ptr<DPoPNonceStore> nonceStore_;
  const std::shared_ptr<DeviceKeyProviding> keyProvider_;
  const std::string appVersion_;
  const std::string platform_;
  const std::string deviceLabel_;
  const std::string installID_;
  const std::string pinnedPairingKeyHex_;

  mutable std::mutex mutex_;
  std::optional<std::string> pendingRequestID_;
  std::optional<std::string> pendingEmail_;
  std::int64_t attemptsUsed_ = 0;
  std::optional<PendingDeviceLink> pendingLink_;
  bool deviceLinkInFlight_ = false;
  std::int64_t deviceLinkGeneration_ = 0;
  bool verifyInFlight_ = false;
  std::int64_t exchangeGeneration_ = 0;
  // The current link's: cancelled by cancelDeviceLink, made anew by each start.
  std::shared_ptr<platform::CancellationToken> linkCancellation_;

  // Last: destroyed first, it waits for the running bodies while everything
  // they use still exists.
  platform::CallGroup calls_;
};

template <class Body>
platform::Task<std::invoke_result_t<Body&, SignInCoordinator&>> SignInCoordinator::runCall(Reserved coordinator,
                                                                                         Body body) {
  auto work = [&coordinator, &body] {
    const platform::CallGroup::Entered<SignInCoordinator> entered = coordinator.enter();
    return body(*entered);
  };
  std::invoke_result_t<Body&, SignInCoordinator&> outcome = co_await platform::onNetwork(work);
  coordinator.checkOpen();
  co_return outcome;
}

template <class Body>
platform::Task<SignInOutcome> SignInCoordinator::runTokenFlow(Reserved coordinator, Admission admit, Body body) {
  TokenFlow flow;
  std::optional<SignInOutcome> refusal;
  const bool open = coordinator.runWhileOpen([admit, &flow, &refusal](SignInCoordinator& self) {
    refusal = (self.*admit)(flow);
  });
  if (!open) throw platform::CancellationError();
  if (refusal) co_return std::move(*refusal);
  const platform::ScopeEnd unrun([&coordinator, &flow] {
    (void)coordinator.runWhileOpen([&flow](SignInCoordinator& self) { self.endUnrunTokenFlow(flow); });
  });
  auto work = [&coordinator, &body, &flow] {
    const platform::CallGroup::Entered<SignInCoordinator> entered = coordinator.enter();
    flow.bodyRuns = true;
    return body(*entered, flow);
  };
  SignInOutcome outcome = co_await platform::onNetwork(work);
  coordinator.checkOpen();
  co_return outcome;
}

}  // namespace vesk
