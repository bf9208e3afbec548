#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "VeskKit/control_plane/pipeline/Base64URL.hpp"
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/pipeline/KeychainKeyProvider.hpp"
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"
#include "VeskKit/control_plane/session_store/KeychainSessionStore.hpp"
#include "VeskKit/control_plane/sign_in/DeviceGrantSchedule.hpp"
#include "VeskKit/control_plane/sign_in/DeviceGrantUserCode.hpp"
#include "VeskKit/control_plane/sign_in/PairingCanonical.hpp"
#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"
#include "platform/net/Hex.hpp"
#include "tests/support/Ed25519TestSigner.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/SilentPeer.hpp"
#include "tests/support/TaskRunner.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SilentPlaneCalls.hpp"
#include "tests/support/net/SignedInRig.hpp"
#include "tests/support/net/StandInControlPlane.hpp"
#include "tests/support/net/StandInSignIn.hpp"

namespace vesk {
namespace {

using testing::CountingSessionStore;
using testing::Gate;
using testing::MemorySessionStore;
using testing::ScriptedTransport;
using testing::SoftwareKeyProvider;
using testing::StandInControlPlane;
using testing::StandInSignIn;
using testing::TaskRunner;
using Answer = StandInControlPlane::Answer;
using JSON = nlohmann::ordered_json;

const std::string startPath(AuthClient::Path::startPairing);
const std::string deviceStartPath(AuthClient::Path::deviceStart);
const std::string waitPath(AuthClient::Path::waitForPairing);

DeviceLinkOutcome linkFailed(SignInFailure failure) { return DeviceLinkOutcome::failed(std::move(failure)); }
DeviceGrantOutcome grantFailed(SignInFailure failure) { return DeviceGrantOutcome::failed(std::move(failure)); }

std::string rfc3339In(std::int64_t seconds) {
  const std::time_t time = std::time(nullptr) + static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Through the real pinned transport to the stand-in and its sign-in routes.
class DeviceLinkOnTheWire : public ::testing::Test {
 protected:
  SignInCoordinator make(std::string deviceLabel) {
    return SignInCoordinator(AuthClient(origin, transport, clock), sessions, nonces, keys, signIn.pairingKeyHex(),
                             "2.0.1", "tvos", std::move(deviceLabel), "install-tv");
  }
  std::unique_ptr<SignInCoordinator> makeOwned() {
    return std::make_unique<SignInCoordinator>(AuthClient(origin, transport, clock), sessions, nonces, keys,
                                               signIn.pairingKeyHex(), "2.0.1", "tvos", "Den TV", "install-tv");
  }

  // Every long poll from now on is held by the stand-in until the test ends;
  // `arrived` opens at the first.
  void holdPolls(Gate& arrived) {
    plane.route("GET", waitPath, [this, &arrived](StandInControlPlane::Exchange&) {
      arrived.open();
      plane.server().waitUntilStopping();
    });
  }

  // A held poll's task ends as soon as it is cancelled; the
  // bound only keeps a broken cancellation (the poll's ten minutes) from
  // hanging the suite.
  template <class T>
  static bool endsSoon(std::future<T>& future) {
    return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  std::vector<JSON> bodies(const std::string& path) const {
    std::vector<JSON> out;
    for (const auto& request : plane.requests()) {
      if (request.path == path) out.push_back(JSON::parse(request.body));
    }
    return out;
  }
  std::size_t sent(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : plane.requests()) n += request.path == path ? 1 : 0;
    return n;
  }

  // Both clocks read the real time: the cases measure expiries from Date::now().
  testing::SignedInRig rig{std::nullopt};
  StandInControlPlane& plane = rig.plane;
  StandInSignIn& signIn = rig.signIn;
  const ControlPlaneOrigin& origin = rig.origin;
  const std::shared_ptr<platform::HTTPTransport>& transport = rig.transport;
  ServerClock& clock = rig.clock;
  const std::shared_ptr<CountingSessionStore>& sessions = rig.store;
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const std::shared_ptr<SoftwareKeyProvider>& keys = rig.keys;
  SignInCoordinator coordinator = make("Den TV");
  // The fixture's own, declared after the coordinator: it is gone, with
  // every task of its that might still reach the coordinator, first.
  TaskRunner runner;
};

TEST_F(DeviceLinkOnTheWire, ALinkApprovedElsewhereSignsInAndAdmitsNoSecondStartMeanwhile) {
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::restartRequired()) << "nothing pending";
  EXPECT_EQ(sent(waitPath), 0u);

  const DeviceLinkOutcome started = runner.run(coordinator.startDeviceLink());
  ASSERT_EQ(started.kind(), DeviceLinkOutcome::Kind::started) << started;
  EXPECT_GT(*started.expiresAt(), Date::now());
  const JSON start = bodies(startPath).at(0);
  EXPECT_FALSE(start.contains("verification_token"));
  EXPECT_EQ(start["install_id"], "install-tv");
  EXPECT_EQ(start["platform"], "tvos");
  EXPECT_EQ(start["app_version"], "2.0.1");
  EXPECT_EQ(start["device_public_key_alg"], "ecdsa-p256");
  EXPECT_TRUE(start.contains("device_public_key_proof")) << "the stand-in checked it, too";

  // One link or grant at a time, across both flows.
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()), DeviceLinkOutcome::busy());
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), DeviceGrantOutcome::busy());
  EXPECT_EQ(sent(startPath), 1u);
  EXPECT_EQ(sent(deviceStartPath), 0u);

  ASSERT_TRUE(signIn.approve(started.code()));
  const SignInOutcome outcome = runner.run(coordinator.awaitDeviceLink());
  ASSERT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn) << outcome;
  EXPECT_EQ(sessions->load(), outcome.session());
  EXPECT_TRUE(nonces->hasUsableNonce(Date::now()));

  // The link is over: nothing to wait for, and a new start is let in.
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::restartRequired());
  EXPECT_EQ(sent(waitPath), 1u);
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, ACancelledWaitEndsWhileThePollIsHeldAndTheCoordinatorCanGo) {
  std::unique_ptr<SignInCoordinator> owned = makeOwned();
  ASSERT_EQ(runner.run(owned->startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
  Gate arrived;
  holdPolls(arrived);
  auto [task, wait] = runner.startCancellable(owned->awaitDeviceLink());
  ASSERT_TRUE(arrived.wait());

  task.cancel();
  ASSERT_TRUE(endsSoon(wait));
  EXPECT_THROW((void)wait.get(), platform::CancellationError);
  owned.reset();
  EXPECT_EQ(sessions->load(), std::nullopt);
}

TEST_F(DeviceLinkOnTheWire, CancellingTheLinkEndsItsHeldPollInBusy) {
  ASSERT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
  Gate arrived;
  holdPolls(arrived);
  std::future<SignInOutcome> wait = runner.start(coordinator.awaitDeviceLink());
  ASSERT_TRUE(arrived.wait());

  coordinator.cancelDeviceLink();
  ASSERT_TRUE(endsSoon(wait));
  EXPECT_EQ(wait.get(), SignInOutcome::busy());
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, DestroyingTheCoordinatorEndsAHeldWaitAsCancelled) {
  std::unique_ptr<SignInCoordinator> owned = makeOwned();
  ASSERT_EQ(runner.run(owned->startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
  Gate arrived;
  holdPolls(arrived);
  std::future<SignInOutcome> wait = runner.start(owned->awaitDeviceLink());
  ASSERT_TRUE(arrived.wait());

  // Returns once the wait's body has let go of the coordinator.
  owned.reset();
  ASSERT_TRUE(endsSoon(wait));
  EXPECT_THROW((void)wait.get(), platform::CancellationError);
}

TEST_F(DeviceLinkOnTheWire, AWaitThatEndsUnapprovedEndsTheLink) {
  ASSERT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::pairingExpired());
  EXPECT_EQ(sent(waitPath), 3u) << "three long polls, each answered 408";
  EXPECT_EQ(runner.run(coordinator.rotateDeviceGrant()), DeviceGrantOutcome::expired()) << "nothing pending";
  EXPECT_EQ(sent(deviceStartPath), 1u);
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, LinkStartRefusalsMapAndAllowANewStartAtOnce) {
  const struct {
    Answer answer;
    DeviceLinkOutcome expected;
  } cases[] = {
      {Answer::error(401, "device_public_key_proof_required"),
       linkFailed(SignInFailure::devicePublicKeyProofRequired())},
      {Answer::error(401, "invalid_verification_token"), linkFailed(SignInFailure::server(401, "invalid_verification_token"))},
      {Answer{401, "", {}, false}, linkFailed(SignInFailure::server(401))},
      {Answer::error(429, "slow_down"), DeviceLinkOutcome::rateLimited()},
      {Answer::error(409, "device_limit_reached"), linkFailed(SignInFailure::server(409, "device_limit_reached"))},
      {Answer::error(500, "boom"), linkFailed(SignInFailure::server(500, "boom"))},
      {Answer::json(200, {{"nonce", "n"}}), linkFailed(SignInFailure::malformedResponse())},
  };
  for (const auto& c : cases) {
    plane.script("POST", startPath, c.answer);
    EXPECT_EQ(runner.run(coordinator.startDeviceLink()), c.expected) << c.answer.body;
    EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::restartRequired()) << c.answer.body;
  }
  EXPECT_EQ(sent(startPath), std::size(cases)) << "no refused start kept the flag";
  EXPECT_EQ(sent(waitPath), 0u);
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, GrantStartRefusalsMapAndAllowANewStartAtOnce) {
  const struct {
    Answer answer;
    DeviceGrantOutcome expected;
  } cases[] = {
      {Answer::error(403, "forbidden"), DeviceGrantOutcome::expired()},
      {Answer::error(410, "expired"), DeviceGrantOutcome::expired()},
      {Answer{410, "", {}, false}, DeviceGrantOutcome::expired()},
      {Answer::error(429, "slow_down"), DeviceGrantOutcome::rateLimited()},
      {Answer::error(500, "boom"), grantFailed(SignInFailure::server(500, "boom"))},
      {Answer{400, "", {}, false}, grantFailed(SignInFailure::server(400))},
      {Answer::error(401, "device_public_key_proof_required"),
       grantFailed(SignInFailure::server(401, "device_public_key_proof_required"))},
      {Answer::json(200, {{"nonce", "n"}, {"pairing_code", "p"}, {"user_code", "BCDFGHJK"}}),
       grantFailed(SignInFailure::malformedResponse())},
  };
  for (const auto& c : cases) {
    plane.script("POST", deviceStartPath, c.answer);
    EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), c.expected) << c.answer.body;
    EXPECT_EQ(runner.run(coordinator.rotateDeviceGrant()), DeviceGrantOutcome::expired()) << "no grant is pending";
  }
  EXPECT_EQ(sent(deviceStartPath), std::size(cases)) << "no refused start kept the flag, no rotation was sent";
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, AnUnreadableDeviceKeyFailsEitherStartAndSendsNothing) {
  keys->broken = true;
  EXPECT_EQ(runner.run(coordinator.startDeviceLink()), linkFailed(SignInFailure::deviceKeyUnavailable()));
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), grantFailed(SignInFailure::deviceKeyUnavailable()));
  EXPECT_TRUE(plane.requests().empty());
  keys->broken = false;
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
}

TEST_F(DeviceLinkOnTheWire, TheGrantRequestCarriesTheTelevisionClassAndNoClientNonce) {
  const std::string keyHex = DeviceIdentity::wireHex(keys->key->publicKey());
  const struct {
    std::string label;
    JSON expected;
  } cases[] = {
      {"", JSON{{"device_pubkey", keyHex}, {"platform", "tvos"}, {"device_class", "tv"}, {"app_version", "2.0.1"}}},
      {" Den TV ", JSON{{"device_pubkey", keyHex},
                        {"platform", "tvos"},
                        {"device_class", "tv"},
                        {"device_label", " Den TV "},
                        {"app_version", "2.0.1"}}},
  };
  for (const auto& c : cases) {
    SignInCoordinator labelled = make(c.label);
    ASSERT_EQ(runner.run(labelled.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
    EXPECT_EQ(bodies(deviceStartPath).back(), c.expected) << "label \"" << c.label << "\"";
  }
}

TEST_F(DeviceLinkOnTheWire, AFailedRotationLeavesThePendingGrantAsItWas) {
  const DeviceGrantOutcome started = runner.run(coordinator.startDeviceGrant());
  ASSERT_EQ(started.kind(), DeviceGrantOutcome::Kind::started);
  const DeviceStartResponse& grant = *started.grant();

  const struct {
    Answer answer;
    DeviceGrantOutcome expected;
  } cases[] = {
      {Answer::error(410, "expired"), DeviceGrantOutcome::expired()},
      {Answer::error(403, "device_mismatch"), DeviceGrantOutcome::expired()},
      {Answer::error(429, "slow_down"), DeviceGrantOutcome::rateLimited()},
      {Answer::error(503, "busy"), grantFailed(SignInFailure::server(503, "busy"))},
  };
  for (const auto& c : cases) {
    plane.script("POST", deviceStartPath, c.answer);
    EXPECT_EQ(runner.run(coordinator.rotateDeviceGrant()), c.expected) << c.answer.body;
  }
  const std::vector<JSON> sentBodies = bodies(deviceStartPath);
  ASSERT_EQ(sentBodies.size(), 1 + std::size(cases));
  EXPECT_FALSE(sentBodies.front().contains("nonce"));
  for (std::size_t i = 1; i < sentBodies.size(); ++i) EXPECT_EQ(sentBodies[i]["nonce"], grant.nonce);

  // Still the one grant: no second start, and its first code still approves.
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), DeviceGrantOutcome::busy());
  ASSERT_TRUE(signIn.approve(grant.userCode));
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()).kind(), SignInOutcome::Kind::signedIn);
}

TEST_F(DeviceLinkOnTheWire, ASessionStoredByAnotherFlowEndsThePendingLink) {
  ASSERT_EQ(runner.run(coordinator.startDeviceLink()).kind(), DeviceLinkOutcome::Kind::started);
  ASSERT_EQ(runner.run(coordinator.signIn(SocialProvider::google, "id", "n")).kind(), SignInOutcome::Kind::signedIn);
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::restartRequired());
  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
}

// The whole road of a television: the keychain's device key, a grant
// rotated once while it is shown, approval of the fresh code elsewhere, and
// the session in the keychain.
TEST(SignInCoordinatorEndToEnd, ADeviceGrantRotatedOnceSignsInThroughTheKeychain) {
  testing::SignedInRig rig(std::nullopt);
  StandInSignIn& signIn = rig.signIn;
  ServerClock& clock = rig.clock;
  const std::shared_ptr<testing::InMemoryKeychain>& keychain = rig.keychain;
  auto keys = std::make_shared<KeychainKeyProvider>(keychain);
  auto store = std::make_shared<KeychainSessionStore>("app.vesk.session", "current", std::nullopt, keychain);
  const std::shared_ptr<DPoPNonceStore>& nonces = rig.nonces;
  const AuthClient client(rig.origin, rig.transport, clock);
  SignInCoordinator coordinator(client, store, nonces, keys, signIn.pairingKeyHex(), "2.0", "tv-android", "Den TV",
                                "install-9");
  TaskRunner runner;

  const DeviceGrantOutcome first = runner.run(coordinator.startDeviceGrant());
  ASSERT_EQ(first.kind(), DeviceGrantOutcome::Kind::started) << first;
  const Date issuedAt = Date::now();
  const DeviceGrantSchedule schedule(*first.grant(), issuedAt);
  EXPECT_EQ(schedule.nextAction(issuedAt), DeviceGrantAction::poll(StandInSignIn::grantInterval));
  EXPECT_EQ(schedule.nextAction(schedule.rotateAt()), DeviceGrantAction::rotate());

  const DeviceGrantOutcome rotated = runner.run(coordinator.rotateDeviceGrant());
  ASSERT_EQ(rotated.kind(), DeviceGrantOutcome::Kind::started) << rotated;
  EXPECT_EQ(rotated.grant()->nonce, first.grant()->nonce) << "the pairing stays the first start's";
  EXPECT_NE(rotated.grant()->userCode, first.grant()->userCode);
  EXPECT_NE(rotated.grant()->pairingCode, first.grant()->pairingCode);
  EXPECT_TRUE(DeviceGrantUserCode::isValid(rotated.grant()->userCode));

  EXPECT_FALSE(signIn.approve(first.grant()->userCode)) << "the rotated-away code approves nothing";
  ASSERT_TRUE(signIn.approve(DeviceGrantUserCode::formatted(rotated.grant()->userCode)));
  const SignInOutcome outcome = runner.run(coordinator.awaitDeviceLink());
  ASSERT_EQ(outcome.kind(), SignInOutcome::Kind::signedIn) << outcome;
  EXPECT_EQ(KeychainSessionStore("app.vesk.session", "current", std::nullopt, keychain).load(), outcome.session());

  const std::optional<StandInSignIn::Pairing> pairing = signIn.pairing(first.grant()->nonce);
  ASSERT_TRUE(pairing);
  EXPECT_EQ(pairing->rotations, 1);
  EXPECT_EQ(pairing->deviceClass, "tv");
  EXPECT_EQ(pairing->platform, "tv-android");
  EXPECT_EQ(pairing->deviceLabel, "Den TV");
  EXPECT_EQ(pairing->clientNonce, "");

  // The stand-in registered the keychain's key: a refresh signed with it
  // and the envelope's nonce is accepted.
  const std::optional<std::string> nonce = nonces->consume(Date::now());
  ASSERT_TRUE(nonce);
  EXPECT_FALSE(client.refresh(outcome.session()->refreshToken, *keys->deviceKey(), *nonce, clock.unixSeconds())
                   .jwt.empty());
}

std::string grantAnswer(const std::string& nonce, const std::string& userCode) {
  return JSON{{"nonce", nonce},
              {"interval", 5},
              {"pairing_code", "P-" + userCode},
              {"user_code", userCode},
              {"verification_uri", "https://tv.vesk.test/tv"},
              {"verification_uri_complete", "https://tv.vesk.test/tv?code=" + userCode},
              {"expires_in", 600},
              {"rotate_in", 120}}
      .dump();
}

std::string linkAnswer(const std::string& nonce) {
  return JSON{{"nonce", nonce}, {"pairing_code", "PC-" + nonce}, {"expires_at", rfc3339In(600)}}.dump();
}

platform::Task<std::string> described(platform::Task<DeviceLinkOutcome> task) {
  const DeviceLinkOutcome outcome = co_await std::move(task);
  co_return outcome.description();
}

platform::Task<std::string> described(platform::Task<DeviceGrantOutcome> task) {
  const DeviceGrantOutcome outcome = co_await std::move(task);
  co_return outcome.description();
}

bool isStarted(const std::string& description) { return description.rfind("started(", 0) == 0; }

// Either start: its call, an answer to it for a pairing nonce, and the
// start itself with its outcome described, for tables over both flows.
struct StartFlow {
  const char* name;
  std::string path;
  std::string (*answer)(const std::string& nonce);
  platform::Task<std::string> (*start)(SignInCoordinator& coordinator);
};

const StartFlow startFlows[] = {
    {"link", startPath, [](const std::string& nonce) { return linkAnswer(nonce); },
     [](SignInCoordinator& c) { return described(c.startDeviceLink()); }},
    {"grant", deviceStartPath, [](const std::string& nonce) { return grantAnswer(nonce, "BCDFGHJK"); },
     [](SignInCoordinator& c) { return described(c.startDeviceGrant()); }},
};

// A start that ends by what passes through, with no link made pending, must
// leave the coordinator as if it had never run: the next start is sent, not
// answered busy.

// Starts over the real pinned transport to a peer that takes the connection
// and never answers, each cancelled once the peer holds its connection.
class DeviceStartsToASilentPeer : public ::testing::Test {
 protected:
  testing::SignedInRig rig{std::nullopt};
  testing::SilentPeer peer;
  std::shared_ptr<platform::HTTPTransport> silent = std::make_shared<PinnedCurlTransport>(
      rig.origin, ControlPlanePins(rig.plane.pins()), false, peer.seamFor(testing::originHost));
  SignInCoordinator coordinator{AuthClient(rig.origin, silent, rig.clock),
                                rig.store,
                                rig.nonces,
                                rig.keys,
                                rig.signIn.pairingKeyHex(),
                                "2.0.1",
                                "tvos",
                                "Den TV",
                                "install-tv"};
};

TEST_F(DeviceStartsToASilentPeer, ACancelledStartLetsTheNextStartsSend) {
  for (const StartFlow& flow : startFlows) {
    for (int start = 1; start <= 3; ++start) {
      const int connectionsBefore = peer.accepted();
      std::future<std::string> ended = testing::cancelledAtThePeer(rig, peer, flow.start(coordinator));
      ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready) << flow.name << " " << start;
      EXPECT_THROW((void)ended.get(), platform::CancellationError)
          << flow.name << " start " << start << " ended with an outcome (busy, sending nothing)";
      EXPECT_EQ(peer.accepted(), connectionsBefore + 1) << flow.name << " start " << start << " sent nothing";
    }
  }
  EXPECT_EQ(rig.store->load(), std::nullopt);
}

// Gives the rig's software key, or throws `error` while one is set.
class MisbehavingKeyProvider final : public DeviceKeyProviding {
 public:
  explicit MisbehavingKeyProvider(std::shared_ptr<SoftwareKeyProvider> keys) : keys_(std::move(keys)) {}
  std::shared_ptr<DeviceKey> deviceKey() const override {
    if (error) std::rethrow_exception(error);
    return keys_->deviceKey();
  }
  std::string_view storageTier() const override { return keys_->storageTier(); }

  std::exception_ptr error;

 private:
  std::shared_ptr<SoftwareKeyProvider> keys_;
};

TEST_F(DeviceLinkOnTheWire, AStartWhoseKeyThrowsWhatPassesThroughLetsTheNextStartIn) {
  const struct {
    const char* name;
    std::exception_ptr error;
  } passing[] = {
      {"logic error", std::make_exception_ptr(std::logic_error("key provider misused"))},
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc())},
      {"cancellation", std::make_exception_ptr(platform::CancellationError())},
  };
  auto misbehaving = std::make_shared<MisbehavingKeyProvider>(keys);
  SignInCoordinator throwing(AuthClient(origin, transport, clock), sessions, nonces, misbehaving,
                             signIn.pairingKeyHex(), "2.0.1", "tvos", "Den TV", "install-tv");
  for (const StartFlow& flow : startFlows) {
    for (const auto& p : passing) {
      const std::string name = std::string(flow.name) + ", " + p.name;
      const std::size_t sentBefore = sent(flow.path);
      misbehaving->error = p.error;
      std::future<std::string> first = runner.start(flow.start(throwing));
      EXPECT_ANY_THROW((void)TaskRunner::await(first)) << name;
      EXPECT_EQ(sent(flow.path), sentBefore) << name;

      misbehaving->error = nullptr;
      EXPECT_TRUE(isStarted(runner.run(flow.start(throwing)))) << name << ": the first start kept the coordinator busy";
      EXPECT_EQ(sent(flow.path), sentBefore + 1) << name;
      throwing.cancelDeviceLink();
    }
  }
}

// Interleavings, driven step by step at the transport. Pairing answers are
// signed with a test key the coordinator pins, for this device's key and
// the client nonce a grant expects (none).
class DeviceLinkInterleavings : public ::testing::Test {
 protected:
  // The next request to `path` signals `arrived`, then waits for `release`
  // and answers `status` with `body`.
  void holdAt(const std::string& path, Gate& arrived, Gate& release, int status, std::string body) {
    transport->on(path, [&arrived, &release, status, body](const platform::HTTPRequest&) {
      arrived.open();
      EXPECT_TRUE(release.wait());
      platform::HTTPResponse response;
      response.statusCode = status;
      response.body = platform::bytes(body);
      return response;
    });
  }

  std::string signedAnswer(const std::string& clientNonce) const {
    const std::string keyHex = DeviceIdentity::wireHex(keys->key->publicKey());
    const std::string expiresAt = rfc3339In(3600);
    const platform::Bytes signature =
        signer.sign(PairingCanonical::bytes(clientNonce, keyHex, "ecdsa-p256", "access-1", "refresh-1", expiresAt));
    return JSON{{"jwt", "access-1"},
                {"refresh_token", "refresh-1"},
                {"user_id", "user-1"},
                {"device_id", "device-1"},
                {"expires_at", expiresAt},
                {"refresh_expires_at", rfc3339In(86400)},
                {"client_nonce", clientNonce},
                {"device_public_key", keyHex},
                {"device_public_key_alg", "ecdsa-p256"},
                {"signature", Base64URL::encodeNoPad(signature)},
                {"dpop_nonce", "server-nonce"},
                {"dpop_nonce_expires_in", 60}}
        .dump();
  }

  void startGrant(const std::string& nonce) {
    transport->answer(deviceStartPath, 200, grantAnswer(nonce, "BCDFGHJK"));
    ASSERT_EQ(runner.run(coordinator.startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
  }

  // The query of the last long poll.
  std::string lastPoll() const {
    std::string query;
    for (const auto& request : transport->requests()) {
      if (request.url && request.url->path() == waitPath) query = request.url->query().value_or("");
    }
    return query;
  }

  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  ServerClock clock{[] { return Date::now(); }, ServerClock::resolvedBuildDate()};
  std::shared_ptr<MemorySessionStore> sessions = std::make_shared<MemorySessionStore>();
  std::shared_ptr<SoftwareKeyProvider> keys = std::make_shared<SoftwareKeyProvider>();
  testing::Ed25519TestSigner signer = testing::Ed25519TestSigner::generate();
  SignInCoordinator coordinator{AuthClient(ControlPlaneOrigin::development("https", "api.vesk.test"), transport, clock),
                                sessions,
                                std::make_shared<DPoPNonceStore>(),
                                keys,
                                platform::hexString(signer.publicKey()),
                                "2.0",
                                "tvos",
                                "",
                                "install-1"};
  TaskRunner runner;
};

TEST_F(DeviceLinkInterleavings, ACancelWhileAStartWaitsSupersedesItAndANewStartIsAcceptedAtOnce) {
  // The superseded start's own answer: a success is dropped as busy, a
  // refusal is still reported; neither touches the newer start's link.
  const struct {
    int status;
    const char* expected;
  } answers[] = {{200, "busy"}, {429, "rateLimited"}};
  for (const StartFlow& flow : startFlows) {
    for (const auto& a : answers) {
      const std::string name = std::string(flow.name) + " " + std::to_string(a.status);
      const std::size_t startsBefore = transport->count(flow.path);
      Gate arrived, release;
      holdAt(flow.path, arrived, release, a.status,
             a.status == 200 ? flow.answer("old") : std::string(R"({"error":"slow_down"})"));
      auto first = runner.start(flow.start(coordinator));
      ASSERT_TRUE(arrived.wait()) << name;
      EXPECT_EQ(runner.run(flow.start(coordinator)), "busy") << name << ": the first is still in flight";

      coordinator.cancelDeviceLink();
      transport->answer(flow.path, 200, flow.answer("new"));
      EXPECT_TRUE(isStarted(runner.run(flow.start(coordinator)))) << name;
      release.open();
      EXPECT_EQ(TaskRunner::await(first), a.expected) << name;
      EXPECT_EQ(transport->count(flow.path) - startsBefore, 2u) << name;

      // The newer start still owns the link, and the wait asks about its nonce.
      EXPECT_EQ(runner.run(flow.start(coordinator)), "busy") << name;
      transport->answer(waitPath, 410, R"({"error":"expired"})");
      EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::pairingExpired()) << name;
      EXPECT_EQ(lastPoll(), "nonce=new") << name;
    }
  }
}

TEST_F(DeviceLinkInterleavings, ACancelWhileTheLongPollWaitsEndsTheWaitInBusyAtItsNextAnswer) {
  // Each of these answers would otherwise sign in, poll again, or end the
  // pending state.
  const struct {
    const char* name;
    int status;
    std::string body;
  } cases[] = {
      {"approved", 200, signedAnswer("")},
      {"timed out", 408, ""},
      {"denied", 403, R"({"error":"denied"})"},
      {"invalid nonce", 400, R"({"error":"invalid_nonce"})"},
  };
  for (const auto& c : cases) {
    const std::size_t pollsBefore = transport->count(waitPath);
    startGrant("old");
    Gate arrived, release;
    holdAt(waitPath, arrived, release, c.status, c.body);
    auto wait = runner.start(coordinator.awaitDeviceLink());
    ASSERT_TRUE(arrived.wait()) << c.name;

    coordinator.cancelDeviceLink();
    EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::restartRequired()) << c.name;
    EXPECT_EQ(runner.run(coordinator.rotateDeviceGrant()), DeviceGrantOutcome::expired()) << c.name;
    startGrant("new");  // accepted while the old poll still waits
    release.open();
    EXPECT_EQ(TaskRunner::await(wait), SignInOutcome::busy()) << c.name;
    EXPECT_EQ(sessions->load(), std::nullopt) << c.name;

    EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), DeviceGrantOutcome::busy()) << c.name;
    transport->answer(waitPath, 200, signedAnswer(""));
    EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()).kind(), SignInOutcome::Kind::signedIn) << c.name;
    EXPECT_EQ(lastPoll(), "nonce=new") << c.name;
    EXPECT_EQ(transport->count(waitPath) - pollsBefore, 2u) << c.name << ": the cancelled wait polled once";
    sessions->clear();
  }
}

TEST_F(DeviceLinkInterleavings, ARotationIsSupersededByACancelButNeverSupersedesTheWait) {
  startGrant("g1");
  {
    Gate arrived, release;
    holdAt(deviceStartPath, arrived, release, 200, grantAnswer("g1", "CDFGHJKL"));
    auto rotation = runner.start(coordinator.rotateDeviceGrant());
    ASSERT_TRUE(arrived.wait());
    coordinator.cancelDeviceLink();
    release.open();
    EXPECT_EQ(TaskRunner::await(rotation), DeviceGrantOutcome::busy());
    EXPECT_EQ(runner.run(coordinator.rotateDeviceGrant()), DeviceGrantOutcome::expired());
    EXPECT_EQ(transport->count(deviceStartPath), 2u);
  }

  startGrant("g2");
  Gate arrived, release;
  holdAt(waitPath, arrived, release, 200, signedAnswer(""));
  auto wait = runner.start(coordinator.awaitDeviceLink());
  ASSERT_TRUE(arrived.wait());
  transport->answer(deviceStartPath, 200, grantAnswer("g2", "DFGHJKLM"));
  const DeviceGrantOutcome rotated = runner.run(coordinator.rotateDeviceGrant());
  ASSERT_EQ(rotated.kind(), DeviceGrantOutcome::Kind::started);
  EXPECT_EQ(rotated.grant()->userCode, "DFGHJKLM");
  const auto requests = transport->requests();
  EXPECT_EQ(JSON::parse(platform::string(*requests.back().body))["nonce"], "g2");
  release.open();
  EXPECT_EQ(TaskRunner::await(wait).kind(), SignInOutcome::Kind::signedIn);
}

TEST_F(DeviceLinkInterleavings, ASessionSavedAfterACancelLeavesTheNewerGrantAlone) {
  // The answer arrived before the cancellation, so the wait signs in; the
  // grant started after the cancellation must survive it.
  startGrant("old");
  Gate saving, saved;
  std::atomic<bool> held = false;
  sessions->beforeSave = [&saving, &saved, &held] {
    if (held.exchange(true)) return;
    saving.open();
    EXPECT_TRUE(saved.wait());
  };
  transport->answer(waitPath, 200, signedAnswer(""));
  auto wait = runner.start(coordinator.awaitDeviceLink());
  ASSERT_TRUE(saving.wait());

  coordinator.cancelDeviceLink();
  startGrant("new");
  saved.open();
  EXPECT_EQ(TaskRunner::await(wait).kind(), SignInOutcome::Kind::signedIn);
  sessions->beforeSave = nullptr;

  EXPECT_EQ(runner.run(coordinator.startDeviceGrant()), DeviceGrantOutcome::busy());
  transport->answer(waitPath, 410, R"({"error":"expired"})");
  EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()), SignInOutcome::pairingExpired());
  EXPECT_EQ(lastPoll(), "nonce=new");
}

TEST_F(DeviceLinkInterleavings, AGrantAnswerMustCarryNoClientNonce) {
  const struct {
    std::string clientNonce;
    SignInOutcome::Kind expected;
  } cases[] = {{"x", SignInOutcome::Kind::unverified}, {"", SignInOutcome::Kind::signedIn}};
  for (const auto& c : cases) {
    startGrant("g");  // also shows that the wait before ended the grant
    transport->answer(waitPath, 200, signedAnswer(c.clientNonce));
    EXPECT_EQ(runner.run(coordinator.awaitDeviceLink()).kind(), c.expected) << "\"" << c.clientNonce << "\"";
  }
}
}  // namespace
}  // namespace vesk
