// The device link and the device grant: sign-ins approved on another device
// or page, for a code this device shows.

#include <memory>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk {

// Runs the sign-ins that are approved elsewhere, a pairing link and a device grant. The
// task-returning calls each hand a "Now" body to runCall along with a reservation. Both kinds
// share one slot guarded by mutex_: the in-flight mark, a generation number, the pending link and
// the cancellation token. A start takes the slot, sends its request with the mutex released, and
// stores the pending link only if its generation is still current. Waiting and rotating read that
// stored link, so a start must have succeeded before them.
platform::Task<DeviceLinkOutcome> SignInCoordinator::startDeviceLink() {
  return runCall(calls_.reserve(*this), [](SignInCoordinator& self) { return self.startDeviceLinkNow(); });
}

platform::Task<SignInOutcome> SignInCoordinator::awaitDeviceLink() {
  return runCall(calls_.reserve(*this), [](SignInCoordinator& self) { return self.awaitDeviceLinkNow(); });
}

platform::Task<DeviceGrantOutcome> SignInCoordinator::startDeviceGrant() {
  return runCall(calls_.reserve(*this), [](SignInCoordinator& self) { return self.startDeviceGrantNow(); });
}

platform::Task<DeviceGrantOutcome> SignInCoordinator::rotateDeviceGrant() {
  return runCall(calls_.reserve(*this), [](SignInCoordinator& self) { return self.rotateDeviceGrantNow(); });
}

// Raising the generation makes a start or rotation still in progress find its number outdated and
// answer busy. Clearing the mark here lets a new start in at once, without waiting for the old one
// to return.
void SignInCoordinator::cancelDeviceLink() {
  std::shared_ptr<platform::CancellationToken> cancellation;
  {
    std::lock_guard lock(mutex_);
    ++deviceLinkGeneration_;
    pendingLink_.reset();
    deviceLinkInFlight_ = false;
    cancellation = std::move(linkCancellation_);
  }
  // The token is cancelled after the lock is released, so whatever cancel() sets off does not run
  // while mutex_ is held. A second cancel finds the moved-from pointer empty and skips this.
  if (cancellation) cancellation->cancel();
}

// Takes the slot for a link or a grant; when it is taken, returns false and leaves generation
// untouched. With the counter at 4, a start gets 5; a cancel then makes it 6, and the start sees
// that 5 is no longer current.
bool SignInCoordinator::beginDeviceLink(std::int64_t& generation) {
  std::lock_guard lock(mutex_);
  if (deviceLinkInFlight_) return false;
  deviceLinkInFlight_ = true;
  generation = ++deviceLinkGeneration_;
  linkCancellation_ = std::make_shared<platform::CancellationToken>();
  return true;
}

// The comparison protects a newer start: if start 1 is cancelled (2) and another start takes 3,
// the late end of start 1 must not clear the mark that 3 holds.
void SignInCoordinator::endDeviceLinkStart(std::int64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation == deviceLinkGeneration_) deviceLinkInFlight_ = false;
}

DeviceLinkOutcome SignInCoordinator::startDeviceLinkNow() {
  std::int64_t generation = 0;
  if (!beginDeviceLink(generation)) return DeviceLinkOutcome::busy();
  // A start that leaves no pending link lets the next one in, however it
  // ends: a failure, a cancellation or a programming error.
  bool linked = false;
  // Declared before the lock at the end of the body, so it is destroyed after that lock;
  // endDeviceLinkStart can then take mutex_ itself without deadlock.
  const platform::ScopeEnd end([this, generation, &linked] {
    if (!linked) endDeviceLinkStart(generation);
  });

  auto prove = [this] { return proveDeviceKey(); };
  const platform::Caught<std::optional<PossessionProof>> proven = platform::caught(prove);
  // Two layers are checked: the outer one is empty when proving threw, the inner one when it gave
  // no proof. Both end in the same failure.
  if (!proven || !*proven) return DeviceLinkOutcome::failed(SignInFailure::deviceKeyUnavailable());
  const PossessionProof& proof = **proven;

  auto start = [this, &proof] {
    return client_.startPairing(StartPairingRequest(proof.publicKeyHex, platform_, appVersion_, proof.clientNonce,
                                                    std::string(keyProvider_->storageTier()), std::nullopt,
                                                    proof.proof, installID_));
  };
  const platform::Caught<StartPairingResponse> answer = platform::caught(start);
  if (!answer) {
    const std::optional<AuthTransportError> refusal = refusalIn(answer.error());
    if (!refusal) return DeviceLinkOutcome::failed(fallbackFailure(answer.error()));
    // Both status and word must match. A 401 with no word falls through to server(status: 401,
    // code: nil).
    if (refusal->status() == 401 && refusal->code() == std::optional<std::string>("device_public_key_proof_required")) {
      return DeviceLinkOutcome::failed(SignInFailure::devicePublicKeyProofRequired());
    }
    if (refusal->status() == 429) return DeviceLinkOutcome::rateLimited();
    return DeviceLinkOutcome::failed(SignInFailure::server(refusal->status(), refusal->code()));
  }
  std::lock_guard lock(mutex_);
  // The request ran without the lock, so a cancel may have come meanwhile; the answer is then
  // dropped and nothing becomes pending.
  if (generation != deviceLinkGeneration_) return DeviceLinkOutcome::busy();
  pendingLink_ = PendingDeviceLink{answer->nonce, proof.clientNonce, proof.publicKeyHex};
  // Set only once the link is stored. From here the in-flight mark stays on until the wait ends or
  // the link is cancelled.
  linked = true;
  return DeviceLinkOutcome::started(answer->pairingCode, answer->expiresAt);
}

// Copies the slot under the lock and waits without it, so cancelDeviceLink can get in during the
// wait. With nothing pending, also while a start is still in flight, it answers restartRequired at
// once.
SignInOutcome SignInCoordinator::awaitDeviceLinkNow() {
  PendingDeviceLink link;
  std::int64_t generation = 0;
  std::shared_ptr<const platform::CancellationToken> linkCancellation;
  {
    std::lock_guard lock(mutex_);
    if (!pendingLink_) return SignInOutcome::restartRequired();
    link = *pendingLink_;
    generation = deviceLinkGeneration_;
    linkCancellation = linkCancellation_;
  }
  SignInOutcome outcome = awaitPairing(link.nonce, link.clientNonce, link.publicKeyHex, generation, linkCancellation);
  std::lock_guard lock(mutex_);
  // Frees the slot only if it still belongs to this wait; the outcome is returned either way. If
  // awaitPairing throws, these lines are skipped and leave the slot as it is.
  if (generation == deviceLinkGeneration_) {
    pendingLink_.reset();
    deviceLinkInFlight_ = false;
  }
  return outcome;
}

DeviceGrantOutcome SignInCoordinator::startDeviceGrantNow() {
  std::int64_t generation = 0;
  if (!beginDeviceLink(generation)) return DeviceGrantOutcome::busy();
  // As for a link: only a grant made pending keeps the mark.
  bool granted = false;
  const platform::ScopeEnd end([this, generation, &granted] {
    if (!granted) endDeviceLinkStart(generation);
  });

  // The return type is spelled out because the two returns differ in type. Rendering the key
  // happens inside the caught call too, so an error there also counts as an unavailable key.
  auto keyHex = [this]() -> std::optional<std::string> {
    const std::shared_ptr<DeviceKey> key = keyProvider_->deviceKey();
    if (!key) return std::nullopt;
    return DeviceIdentity::wireHex(key->publicKey());
  };
  const platform::Caught<std::optional<std::string>> publicKeyHex = platform::caught(keyHex);
  if (!publicKeyHex || !*publicKeyHex) return DeviceGrantOutcome::failed(SignInFailure::deviceKeyUnavailable());

  // No nonce asks for a new grant; a rotation passes the pending one instead.
  DeviceGrantOutcome outcome = requestDeviceGrant(**publicKeyHex, std::nullopt);
  if (outcome.kind() != DeviceGrantOutcome::Kind::started) return outcome;
  std::lock_guard lock(mutex_);
  if (generation != deviceLinkGeneration_) return DeviceGrantOutcome::busy();
  // A grant sends no client nonce, so its signed answer must carry none.
  pendingLink_ = PendingDeviceLink{outcome.grant()->nonce, std::string(), **publicKeyHex};
  granted = true;
  return outcome;
}

// Asks again with the pending nonce and key, for a fresh answer to show. It changes neither the
// generation nor the pending link, so a wait already running still matches its generation.
DeviceGrantOutcome SignInCoordinator::rotateDeviceGrantNow() {
  PendingDeviceLink link;
  std::int64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (!pendingLink_) return DeviceGrantOutcome::expired();
    link = *pendingLink_;
    generation = deviceLinkGeneration_;
  }
  DeviceGrantOutcome outcome = requestDeviceGrant(link.publicKeyHex, link.nonce);
  std::lock_guard lock(mutex_);
  if (generation != deviceLinkGeneration_) return DeviceGrantOutcome::busy();
  return outcome;
}

// Shared by start and rotation, and touches no slot state; the callers check the generation
// afterwards. A 403 or 410 becomes expired and a 429 rateLimited, while a 500 becomes a server
// failure with its status and word.
DeviceGrantOutcome SignInCoordinator::requestDeviceGrant(const std::string& publicKeyHex,
                                                         const std::optional<std::string>& nonce) {
  DeviceStartRequest request;
  request.devicePubkey = publicKeyHex;
  request.platform = platform_;
  request.deviceClass = std::string(deviceGrantClass);
  if (!deviceLabel_.empty()) request.deviceLabel = deviceLabel_;
  request.appVersion = appVersion_;
  request.nonce = nonce;
  auto start = [this, &request] { return client_.deviceStart(request); };
  platform::Caught<DeviceStartResponse> answer = platform::caught(start);
  if (answer) return DeviceGrantOutcome::started(std::move(*answer));
  const std::optional<AuthTransportError> refusal = refusalIn(answer.error());
  if (!refusal) return DeviceGrantOutcome::failed(fallbackFailure(answer.error()));
  if (refusal->status() == 403 || refusal->status() == 410) return DeviceGrantOutcome::expired();
  if (refusal->status() == 429) return DeviceGrantOutcome::rateLimited();
  return DeviceGrantOutcome::failed(SignInFailure::server(refusal->status(), refusal->code()));
}

}  // namespace vesk
