// A group's reservations: calls reserved while the owner is there, entered
// later from another thread, perhaps after the owner is gone. Each wait of
// an end is seen from the thread that runs it (blocked in the kernel, or
// returned), never timed.

#include "platform/core/CallGroup.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/BlockedThread.hpp"

namespace vesk::platform {
namespace {

using testing::isBlocked;

// An end run on a thread of its own, which tells when it has begun, whether
// it is blocked and when it has returned.
class EndOnAnotherThread {
 public:
  template <class End>
  explicit EndOnAnotherThread(End end)
      : thread_([this, end = std::move(end)]() mutable {
          ender_ = ::gettid();
          begun_ = true;
          end();
          returned_ = true;
        }) {}
  ~EndOnAnotherThread() { join(); }

  // True once the end waits (its thread blocked) or has returned.
  bool waitingOrReturned() const { return begun_ && (returned_ || isBlocked(ender_)); }
  bool returned() const { return returned_; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<pid_t> ender_{0};
  std::atomic<bool> begun_{false};
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

// The call holds on until the end has either returned or is blocked, waiting
// for it: an end that does not wait shows as a call that ran past the end.
TEST(CallGroupReservation, TheEndCancelsACallEnteredThroughAReservationAndWaitsForIt) {
  auto group = std::make_unique<CallGroup>();
  const CallGroup::Reservation reservation = group->reserve();
  std::latch entered(1);
  std::atomic<bool> ranPastEnd{false}, sawCancellation{false};
  std::unique_ptr<EndOnAnotherThread> end;
  std::atomic<bool> endStarted{false};
  std::thread call([&] {
    const CallGroup::Call running = reservation.enter();
    entered.count_down();
    // Until the end has cancelled the call and waits, or has returned.
    while (!(endStarted && ((isCurrentlyCancelled() && end->waitingOrReturned()) || end->returned()))) {
      std::this_thread::yield();
    }
    sawCancellation = isCurrentlyCancelled();
    if (end->returned()) ranPastEnd = true;
  });
  entered.wait();
  end = std::make_unique<EndOnAnotherThread>([&group] { group.reset(); });
  endStarted = true;
  end->join();
  call.join();
  EXPECT_FALSE(ranPastEnd) << "the end returned while the call ran";
  EXPECT_TRUE(sawCancellation);
  EXPECT_EQ(currentCancellation(), nullptr);
}

// Once the owner's end has begun (while it still waits for another call) and
// after it has freed the owner, a reservation is refused: entering throws
// CancellationError and the open-only run runs nothing. Neither touches the
// owner, whose block the sanitizer watches once freed.
TEST(CallGroupReservation, AReservationIsRefusedOnceTheEndHasBegunAndNeverTouchesTheOwner) {
  struct Owner {
    std::vector<std::string> members{"a", "b"};
    CallGroup calls;
  };
  auto owner = std::make_unique<Owner>();
  const CallGroup::Reservation reservation = owner->calls.reserve();
  const CallGroup::Reservation copy = reservation;
  int runs = 0;
  const auto expectRefused = [&](const char* when) {
    EXPECT_THROW((void)copy.enter(), CancellationError) << when;
    EXPECT_FALSE(reservation.runWhileOpen([&runs] { ++runs; })) << when;
    EXPECT_EQ(runs, 0) << when;
  };

  // The other call hears the end begin, and holds it until released.
  std::latch entered(1), cancelled(1), release(1);
  std::thread other([&] {
    const CallGroup::Call running = owner->calls.enter();
    entered.count_down();
    while (!isCurrentlyCancelled()) std::this_thread::yield();
    cancelled.count_down();
    release.wait();
  });
  entered.wait();
  EndOnAnotherThread end([&owner] { owner.reset(); });
  cancelled.wait();
  ASSERT_FALSE(end.returned()) << "the end waits for the other call";
  expectRefused("while the end waits");

  release.count_down();
  other.join();
  end.join();
  expectRefused("after the end");
}

// The open-only run holds the end back until it returns, and runs nothing
// once the end has begun.
TEST(CallGroupReservation, AnOpenOnlyRunRunsWhileTheGroupIsOpenAndHoldsItsEndBack) {
  auto group = std::make_unique<CallGroup>();
  const CallGroup::Reservation reservation = group->reserve();
  int runs = 0;
  EXPECT_TRUE(reservation.runWhileOpen([&runs] { ++runs; }));
  EXPECT_EQ(runs, 1);

  std::latch started(1);
  std::atomic<bool> ranPastEnd{false}, ran{false};
  std::unique_ptr<EndOnAnotherThread> end;
  std::atomic<bool> endStarted{false};
  std::thread runner([&] {
    ran = reservation.runWhileOpen([&] {
      started.count_down();
      while (!(endStarted && end->waitingOrReturned())) std::this_thread::yield();
      if (end->returned()) ranPastEnd = true;
    });
  });
  started.wait();
  end = std::make_unique<EndOnAnotherThread>([&group] { group.reset(); });
  endStarted = true;
  end->join();
  runner.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ranPastEnd) << "the end returned while the run ran";

  EXPECT_FALSE(reservation.runWhileOpen([&runs] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vesk::platform
