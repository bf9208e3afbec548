// The coordinator let go while a task it handed out is on its way, at each
// step the task can be at, for every operation. Each case forces its step by
// hand (a held network pool, a held request, a held session save) and
// checks that the task ends as cancelled, that no request reaches the
// stand-in after the destruction has returned, and, through the sanitizer
// watching the freed coordinator, that nothing of it is touched afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"
#include "tests/support/BlockedThread.hpp"
#include "tests/support/HeldNetworkPool.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/SteppedQueue.hpp"
#include "tests/support/TaskProbes.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {
namespace {

using testing::EndOnAnotherThread;
using testing::endingOf;
using testing::Gate;
using testing::HeldNetworkPool;
using testing::MemorySessionStore;
using testing::SteppedQueue;

// Where the task is when the coordinator goes.
enum class Step {
  made,        // made, not awaited yet
  queued,      // its first step run, its body waiting for a network thread
  inTransfer,  // its first request out, answering only once the server stops
  applying,    // its answer being applied: the session's save held
};

// A coordinator of its own over the stand-in, which the test lets go. Its
// session store holds every save, while `holdSaves` is set, until
// `saveReleased` opens; `saving` opens as a save is held.
class EndingRig {
 public:
  EndingRig() {
    store->beforeSave = [this] {
      if (!holdSaves) return;
      saving.open();
      EXPECT_TRUE(saveReleased.wait());
    };
    renew();
  }

  void renew() {
    coordinator = std::make_unique<SignInCoordinator>(AuthClient(rig.origin, rig.transport, rig.clock), store,
                                                      rig.nonces, rig.keys, rig.signIn.pairingKeyHex(), "1.2.3",
                                                      "ios", "Desk", "install-1");
  }

  // Requests to `path` open `arrived`, then go unanswered until the stand-in
  // stops.
  void holdRequests(const std::string& method, const std::string& path) {
    rig.plane.route(method, path, [this](testing::StandInControlPlane::Exchange&) {
      arrived.open();
      rig.plane.server().waitUntilStopping();
    });
  }

  std::size_t sent() const { return rig.plane.requests().size(); }

  // Declared first, so that a held handler, which the stand-in's end
  // releases, never outlives them.
  Gate arrived, saving, saveReleased;
  std::atomic<bool> holdSaves = false;
  testing::SignedInRig rig{std::nullopt};
  std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
  std::unique_ptr<SignInCoordinator> coordinator;
};

// One of the coordinator's operations: what it needs done first (run to its
// end), its task kept as endingOf() keeps it, the request its body sends
// first, and whether its answer saves a session (so that it has an
// applying step to hold).
struct Operation {
  const char* name;
  std::function<void(EndingRig&)> prepare;
  std::function<platform::Task<>(SignInCoordinator&, std::exception_ptr*)> start;
  const char* method;
  std::string_view path;
  bool savesSession;
};

const std::vector<Operation>& operations() {
  const auto nothing = [](EndingRig&) {};
  static const std::vector<Operation> all = {
      {"requestCode", nothing,
       [](SignInCoordinator& c, std::exception_ptr* e) { return endingOf(c.requestCode("someone@vesk.test"), e); },
       "POST", AuthClient::Path::emailStart, false},
      {"submitCode",
       [](EndingRig& r) {
         ASSERT_EQ(r.rig.runner.run(r.coordinator->requestCode("someone@vesk.test")).kind(),
                   RequestCodeOutcome::Kind::sent);
       },
       [](SignInCoordinator& c, std::exception_ptr* e) {
         return endingOf(c.submitCode(std::string(testing::StandInSignIn::code)), e);
       },
       "POST", AuthClient::Path::emailVerify, true},
      {"signIn", nothing,
       [](SignInCoordinator& c, std::exception_ptr* e) {
         return endingOf(c.signIn(SocialProvider::google, "id", "n"), e);
       },
       "POST", AuthClient::Path::social, true},
      {"signInWithTelegram", nothing,
       [](SignInCoordinator& c, std::exception_ptr* e) {
         TelegramWidgetRequest request;
         request.id = 42;
         request.authDate = 1700000000;
         request.hash = "h";
         return endingOf(c.signInWithTelegram(std::move(request)), e);
       },
       "POST", AuthClient::Path::telegramWidget, true},
      {"startDeviceLink", nothing,
       [](SignInCoordinator& c, std::exception_ptr* e) { return endingOf(c.startDeviceLink(), e); }, "POST",
       AuthClient::Path::startPairing, false},
      {"awaitDeviceLink",
       [](EndingRig& r) {
         const DeviceLinkOutcome started = r.rig.runner.run(r.coordinator->startDeviceLink());
         ASSERT_EQ(started.kind(), DeviceLinkOutcome::Kind::started);
         ASSERT_TRUE(r.rig.signIn.approve(started.code()));
       },
       [](SignInCoordinator& c, std::exception_ptr* e) { return endingOf(c.awaitDeviceLink(), e); }, "GET",
       AuthClient::Path::waitForPairing, true},
      {"startDeviceGrant", nothing,
       [](SignInCoordinator& c, std::exception_ptr* e) { return endingOf(c.startDeviceGrant(), e); }, "POST",
       AuthClient::Path::deviceStart, false},
      {"rotateDeviceGrant",
       [](EndingRig& r) {
         ASSERT_EQ(r.rig.runner.run(r.coordinator->startDeviceGrant()).kind(), DeviceGrantOutcome::Kind::started);
       },
       [](SignInCoordinator& c, std::exception_ptr* e) { return endingOf(c.rotateDeviceGrant(), e); }, "POST",
       AuthClient::Path::deviceStart, false},
  };
  return all;
}

// An operation whose answer changes only the coordinator's own state (under
// its lock, with no outside call) has no applying step a test can hold.
TEST(SignInCoordinatorEnd, ATaskLetGoAtAnyStepEndsAsCancelledAndNeverTouchesTheCoordinator) {
  const struct {
    Step step;
    const char* name;
  } steps[] = {
      {Step::made, "made, not awaited"},
      {Step::queued, "its body waiting for a network thread"},
      {Step::inTransfer, "its request out"},
      {Step::applying, "its answer being applied"},
  };
  for (const Operation& operation : operations()) {
    for (const auto& [step, stepName] : steps) {
      if (step == Step::applying && !operation.savesSession) continue;
      SCOPED_TRACE(std::string(operation.name) + ", " + stepName);
      EndingRig ending;
      operation.prepare(ending);
      if (::testing::Test::HasFatalFailure()) return;
      if (step == Step::inTransfer) ending.holdRequests(operation.method, std::string(operation.path));
      ending.holdSaves = step == Step::applying;
      const std::size_t sentBefore = ending.sent();

      SteppedQueue queue;
      std::exception_ptr error;
      platform::Task<> task = operation.start(*ending.coordinator, &error);
      std::optional<HeldNetworkPool> held;
      std::optional<platform::TaskHandle<>> handle;
      std::size_t sentAtLetGo = 0;
      switch (step) {
        case Step::made:
          ending.coordinator.reset();
          sentAtLetGo = ending.sent();
          handle = platform::spawn(queue, std::move(task));
          break;
        case Step::queued:
          held.emplace();
          ASSERT_TRUE(held->holding());
          handle = platform::spawn(queue, std::move(task));
          ASSERT_TRUE(queue.runNext()) << "its first step, which posts its body";
          ending.coordinator.reset();
          sentAtLetGo = ending.sent();
          held->release();
          break;
        case Step::inTransfer:
          handle = platform::spawn(queue, std::move(task));
          ASSERT_TRUE(queue.runNext());
          ASSERT_TRUE(ending.arrived.wait());
          ending.coordinator.reset();
          sentAtLetGo = ending.sent();
          break;
        case Step::applying: {
          handle = platform::spawn(queue, std::move(task));
          ASSERT_TRUE(queue.runNext());
          ASSERT_TRUE(ending.saving.wait());
          EndOnAnotherThread end([&ending] { ending.coordinator.reset(); });
          while (!end.waitingOrReturned()) std::this_thread::yield();
          EXPECT_FALSE(end.returned()) << "the destruction waits for the running call";
          ending.saveReleased.open();
          end.join();
          sentAtLetGo = ending.sent();
          break;
        }
      }
      queue.runUntilIdle();
      ASSERT_TRUE(handle->isDone());
      ASSERT_TRUE(error) << "the task gave an outcome";
      EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
      EXPECT_EQ(ending.sent(), sentAtLetGo) << "a request after the destruction returned";
      if (step == Step::made || step == Step::queued) {
        EXPECT_EQ(sentAtLetGo, sentBefore) << "a request was sent";
      }
    }
  }
}

// Opens `ended` once `task` has ended. Shared with the task, which may still
// be opening it when the wait ends.
platform::Task<> signalling(platform::Task<> task, std::shared_ptr<Gate> ended) {
  co_await std::move(task);
  ended->open();
}

// Unforced: the owner lets the coordinator go right after starting a task,
// which runs meanwhile on another thread. Whichever comes first, the task
// ends, as cancelled or with an outcome.
TEST(SignInCoordinatorEnd, ATaskStartedJustBeforeTheOwnerLetsGoEnds) {
  EndingRig ending;
  constexpr std::size_t rounds = 200;
  for (std::size_t round = 0; round < rounds; ++round) {
    const Operation& operation = operations()[round % operations().size()];
    SCOPED_TRACE(operation.name);
    ending.renew();
    operation.prepare(ending);
    if (::testing::Test::HasFatalFailure()) return;
    std::exception_ptr error;
    const auto ended = std::make_shared<Gate>();
    platform::spawn(ending.rig.runner, signalling(operation.start(*ending.coordinator, &error), ended));
    ending.coordinator.reset();
    ASSERT_TRUE(ended->wait()) << "the task never ended";
    if (error) {
      EXPECT_THROW(std::rethrow_exception(error), platform::CancellationError);
    }
  }
}

}  // namespace
}  // namespace vesk
