// What the kit does when memory runs out where nothing else can make it run
// out: a binary of its own, since the failing allocation replaces operator
// new and delete for the whole binary (over malloc and free), which would
// hide a mismatched new and free from the sanitizer in any other test.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/sign_in/SignInCoordinator.hpp"
#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"
#include "VeskKit/tunnel_config/provider/AdBlockFingerprintStore.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/CallGroup.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/Task.hpp"
#include "tests/support/InMemoryKeychain.hpp"
#include "tests/support/SignInDoubles.hpp"
#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/allocation/FailingAllocation.hpp"
#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/SignedInRig.hpp"

namespace vesk {
namespace {

using Operation = testing::InMemoryKeychain::Operation;

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::optional<std::string> fileText(const std::filesystem::path& path) { return platform::readFile(path); }

// Memory that runs out while the key signs or gives its public key is no
// failure of the key: the std::bad_alloc goes on as thrown, never as a
// KeyError nor swallowed by a second try, and the kept key stays kept. Each
// allocation of the call fails in turn, with the key kept and with none
// kept yet.
TEST(DeviceKeyOutOfMemory, RunningOutOfMemoryPassesAsThrownAndKeepsTheKey) {
  const platform::Bytes message = platform::bytes("vesk-dpop-v1\nPOST\napi.vesk.example\n/v1/vpn/connect");
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  const struct Case {
    const char* name;
    bool kept;
    std::function<void(const KeychainDeviceKey&)> call;
  } cases[] = {
      {"sign, key kept", true, [&message](const KeychainDeviceKey& k) { (void)k.sign(message); }},
      {"sign, key read first", false, [&message](const KeychainDeviceKey& k) { (void)k.sign(message); }},
      {"public key, key kept", true, [](const KeychainDeviceKey& k) { (void)k.publicKey(); }},
      {"public key, key read first", false, [](const KeychainDeviceKey& k) { (void)k.publicKey(); }},
  };
  for (const Case& c : cases) {
    // A keychain of its own for each run, so that no key is kept unless the
    // run reads it first.
    std::shared_ptr<testing::InMemoryKeychain> own;
    std::optional<KeychainDeviceKey> device;
    int readsBefore = 0;
    const auto prepare = [&] {
      device.reset();
      own = std::make_shared<testing::InMemoryKeychain>();
      device.emplace(DeviceIdentity::secureEnclaveKey(own));
      own->generateKey(platform::KeychainQuery::key(device->tag(), device->accessGroup()));
      if (c.kept) (void)device->publicKey();
      readsBefore = own->callCount(Operation::copyKey);
    };
    const auto run = [&](const testing::FailingAllocation& failing) {
      try {
        c.call(*device);
        EXPECT_FALSE(failing.failed()) << c.name << ": the failed allocation was swallowed";
      } catch (const std::bad_alloc&) {
        if (c.kept) {
          EXPECT_EQ(own->callCount(Operation::copyKey), readsBefore) << c.name << ": the kept key was dropped";
        }
      } catch (const std::exception& error) {
        ADD_FAILURE() << c.name << ": the failed allocation became " << error.what();
      }
    };
    const std::size_t failures = testing::eachAllocationFailing(prepare, run);
    EXPECT_GT(failures, 0u) << c.name;
  }
}

// Memory that runs out is no failure of the file: a write or a read whose
// first allocation fails throws the std::bad_alloc, rather than drop the
// write unseen or read nothing, and leaves the file as it was. The next
// call, with memory again, runs as if the failed one had never been.
TEST(AdBlockFingerprintStoreOutOfMemory, RunningOutOfMemoryIsThrownAndLeavesTheFileAsItWas) {
  testing::TemporaryDirectory folder;
  AdBlockFingerprintStore store_ = AdBlockFingerprintStore::inDirectory(folder.path());
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  const std::string before = R"({"confirmed":true})";
  writeText(store_.fileURL(), before);
  const struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"write", [&store_] { store_.writeActive(false); }},
      {"clear", [&store_] { store_.clearConfirmed(); }},
      {"read", [&store_] { (void)store_.readConfirmed(); }},
      {"read the other value", [&store_] { (void)store_.readActive(); }},
  };
  for (const Case& c : cases) {
    const testing::FailingAllocation failing;
    EXPECT_THROW(c.call(), std::bad_alloc) << c.name;
    EXPECT_TRUE(failing.failed()) << c.name;
  }
  EXPECT_EQ(fileText(store_.fileURL()), before);

  EXPECT_EQ(store_.readConfirmed(), true);
  store_.writeActive(false);
  EXPECT_EQ(fileText(store_.fileURL()), R"({"confirmed":true,"active":false})");
}

// A call that could not be made (its token could not be) is no call: the
// group's end does not wait for it, and the next call is made as usual.
TEST(CallGroupOutOfMemory, ACallThatCouldNotBeMadeIsNotWaitedFor) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  struct Owner {
    platform::CallGroup calls;
  };
  auto owner = std::make_unique<Owner>();
  const platform::CallGroup::Reserved<Owner> reservation = owner->calls.reserve(*owner);
  {
    const testing::FailingAllocation failing;
    EXPECT_THROW((void)reservation.enter(), std::bad_alloc);
    EXPECT_TRUE(failing.failed());
  }
  { const platform::CallGroup::Entered<Owner> call = reservation.enter(); }
  // Its end waits for nothing. A group still counting the call that never
  // was would wait for good: on a thread left behind, so the test can fail.
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  std::thread([ending = owner.release(), ended = std::move(ended)]() mutable {
    delete ending;
    ended.set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the group waits for a call that never was";
}

// Reserving a call, running work while the group is open and checking that
// it is open allocate nothing: a refresh whose body never ran lets the next
// one in through them while the std::bad_alloc that stopped it is still on
// its way out.
TEST(CallGroupOutOfMemory, ReservingAndRunningWhileOpenAllocateNothing) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  struct Owner {
    bool ran = false;
    platform::CallGroup calls;
  } owner;
  const testing::FailingAllocation failing;
  const platform::CallGroup::Reserved<Owner> reservation = owner.calls.reserve(owner);
  EXPECT_TRUE(reservation.runWhileOpen([](Owner& given) { given.ran = true; }));
  EXPECT_TRUE(owner.ran);
  EXPECT_NO_THROW(reservation.checkOpen());
  EXPECT_FALSE(failing.failed());
}

// A post that runs out of memory as it starts a thread for its job (every
// thread of the pool busy) throws, and leaves no job behind: its poster goes
// on with the error, and a job left queued would run later on what the
// poster has freed meanwhile. A post that did not throw runs its job.
TEST(BackgroundPoolOutOfMemory, APostThatThrowsLeavesNoJobBehind) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  std::optional<platform::BackgroundPool> pool;
  std::promise<void> release;
  std::size_t postsThatThrew = 0;
  const auto busy = [&] {
    // One thread, taken by a job that holds it until the run has posted.
    pool.emplace(1, 2);
    release = std::promise<void>();
    // Shared with the job, which may still be in set_value() as the wait ends.
    const auto taken = std::make_shared<std::promise<void>>();
    std::future<void> running = taken->get_future();
    pool->post([taken, held = release.get_future().share()] {
      taken->set_value();
      held.wait();
    });
    running.wait();
  };
  testing::eachAllocationFailing(busy, [&](const testing::FailingAllocation&) {
    int ran = 0;
    bool threw = false;
    try {
      pool->post([&ran] { ++ran; });
    } catch (const std::bad_alloc&) {
      threw = true;
      ++postsThatThrew;
    }
    release.set_value();
    // The pool's end runs every job still queued.
    pool.reset();
    EXPECT_EQ(ran, threw ? 0 : 1) << (threw ? "a post that threw left its job behind" : "a posted job never ran");
  });
  EXPECT_GT(postsThatThrew, 0u);
}

// Runs `task`, keeping its value or its error.
template <class T>
platform::Task<> keep(platform::Task<T> task, std::optional<T>* value, std::exception_ptr* error) {
  try {
    *value = co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
}

// Runs the task `make` gives on `queue`, here, with each allocation of this
// thread failing in turn (`prepare` runs before each run). After a run that
// ran out of memory, runs a second task with memory and hands its value to
// `check`: it must end as if the first had never run. Every run must have
// run out, but the last (which met no failure).
template <class T, class Prepare, class Make, class Check>
void eachRunOutThenAgain(Prepare prepare, Make make, Check check) {
  platform::MainQueue queue;
  const auto run = [&](std::optional<T>& value, std::exception_ptr& error) {
    try {
      const platform::TaskHandle<> task = platform::spawn(queue, keep(make(), &value, &error));
      queue.runUntilIdle();
    } catch (...) {
      error = std::current_exception();
    }
  };
  std::size_t ranOut = 0;
  const std::size_t runs = testing::eachAllocationFailing(prepare, [&](const testing::FailingAllocation& failing) {
    std::optional<T> value;
    std::exception_ptr error;
    run(value, error);
    if (!failing.failed()) return;
    ++ranOut;
    // The queue has nothing left to run for the first task: it ended.
    queue.runUntilIdle();
    std::optional<T> next;
    std::exception_ptr nextError;
    run(next, nextError);
    ASSERT_FALSE(nextError) << "the run after one that ran out of memory failed";
    ASSERT_TRUE(next);
    check(*next);
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(ranOut, runs);
}

// A token flow whose task runs out of memory anywhere on its own thread
// (its frame, its job for the network pool, its outcome) ends with the
// std::bad_alloc, and the next flow is admitted: never busy for good.
TEST(SignInOutOfMemory, AFlowThatRanOutOfMemoryLetsTheNextOneIn) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  const auto transport = std::make_shared<testing::ScriptedTransport>();
  ServerClock clock{[] { return Date::now(); }, ServerClock::resolvedBuildDate()};
  SignInCoordinator coordinator{AuthClient(ControlPlaneOrigin::development("https", "api.vesk.test"), transport, clock),
                                std::make_shared<testing::MemorySessionStore>(),
                                std::make_shared<DPoPNonceStore>(),
                                std::make_shared<testing::SoftwareKeyProvider>(),
                                std::string(64, 'a'),
                                "1.0",
                                "ios",
                                "",
                                "install-1"};
  const std::string socialPath(AuthClient::Path::social);
  // Each run's two flows find their answers queued before memory runs out
  // (one left over by a flow that never sent is taken by a later one).
  const auto prepare = [&] {
    transport->fail(socialPath);
    transport->fail(socialPath);
  };
  eachRunOutThenAgain<SignInOutcome>(
      prepare, [&] { return coordinator.signIn(SocialProvider::google, "id", "n"); },
      [](const SignInOutcome& next) {
        EXPECT_EQ(next, SignInOutcome::failed(SignInFailure::unreachable())) << "the flow after one that ran out of memory";
      });
}

// A refresh whose caller or whose own task runs out of memory on this
// thread (the refresh runs as a task of its own on the caller's executor)
// ends with the std::bad_alloc for that caller, and lets the next refresh in:
// the next one is made, on the wire, and its session is active.
TEST(SessionRefresherOutOfMemory, ARefreshThatRanOutOfMemoryLetsTheNextOneIn) {
  if (!testing::FailingAllocation::available()) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  testing::SignedInRig rig;
  rig.signInDevice();
  eachRunOutThenAgain<SessionOutcome>(
      [] {}, [&] { return rig.refresher->forceRefresh(); },
      [](const SessionOutcome& next) {
        EXPECT_EQ(next.kind(), SessionOutcome::Kind::active) << "the refresh after one that ran out of memory";
      });
}

}  // namespace
}  // namespace vesk
