// A group's reservations: calls reserved while the owner is there, entered
// later from another thread, perhaps after the owner is gone. Each wait of
// an end is seen from the thread that runs it (blocked in the kernel, or
// returned), never timed.

#include "platform/core/CallGroup.hpp"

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

using testing::EndOnAnotherThread;

// Nothing enters a call but a reservation: work cannot reach its owner
// through the group itself, where the owner may be gone.
template <class Group>
concept EntersDirectly = requires(Group& group) { group.enter(); };
static_assert(!EntersDirectly<CallGroup>);

// What a group's calls work on: it owns the group, its last member.
struct Owner {
  std::vector<std::string> members{"a", "b"};
  CallGroup calls;
};

// A call run on a thread of its own while the owner's end runs on another,
// begun once the call holds on: the call waits there until that end has
// either returned or is blocked (waiting for it), and sees which. An end
// that does not wait shows as a call that ran past the end.
class EndDuringCall {
 public:
  // Runs `call(*this)`, which is to call holdUntilEnd(), then `end` once it
  // has; returns when both have returned.
  template <class Call, class End>
  void run(Call call, End end) {
    std::thread caller([this, &call] { call(*this); });
    holding_.wait();
    end_ = std::make_unique<EndOnAnotherThread>(std::move(end));
    endStarted_ = true;
    end_->join();
    caller.join();
  }

  // On the call's thread: lets the end begin, then holds on until it has
  // returned, or waits with `settled()` true. True when it had returned.
  template <class Settled>
  bool holdUntilEnd(Settled settled) {
    holding_.count_down();
    while (!(endStarted_ && ((settled() && end_->waitingOrReturned()) || end_->returned()))) {
      std::this_thread::yield();
    }
    return end_->returned();
  }

 private:
  std::latch holding_{1};
  std::unique_ptr<EndOnAnotherThread> end_;
  std::atomic<bool> endStarted_{false};
};

TEST(CallGroupReservation, TheEndCancelsACallEnteredThroughAReservationAndWaitsForIt) {
  auto owner = std::make_unique<Owner>();
  const Owner* const original = owner.get();
  const CallGroup::Reserved<Owner> reservation = owner->calls.reserve(*owner);
  std::atomic<bool> ranPastEnd{false}, sawCancellation{false}, sawOwner{false};
  EndDuringCall during;
  during.run(
      [&](EndDuringCall& call) {
        const CallGroup::Entered<Owner> entered = reservation.enter();
        sawOwner = &*entered == original && entered->members.size() == 2;
        ranPastEnd = call.holdUntilEnd([] { return isCurrentlyCancelled(); });
        sawCancellation = isCurrentlyCancelled();
      },
      [&owner] { owner.reset(); });
  EXPECT_TRUE(sawOwner) << "the entered call gives the owner";
  EXPECT_FALSE(ranPastEnd) << "the end returned while the call ran";
  EXPECT_TRUE(sawCancellation);
  EXPECT_EQ(currentCancellation(), nullptr);
}

// Once the owner's end has begun (while it still waits for another call) and
// after it has freed the owner, a reservation is refused: entering throws
// CancellationError, the open-only run runs nothing and the check throws.
// None touches the owner, whose block the sanitizer watches once freed.
TEST(CallGroupReservation, AReservationIsRefusedOnceTheEndHasBegunAndNeverTouchesTheOwner) {
  auto owner = std::make_unique<Owner>();
  const CallGroup::Reserved<Owner> reservation = owner->calls.reserve(*owner);
  const CallGroup::Reserved<Owner> copy = reservation;
  int runs = 0;
  const auto expectRefused = [&](const char* when) {
    EXPECT_THROW((void)copy.enter(), CancellationError) << when;
    EXPECT_FALSE(reservation.runWhileOpen([&runs](Owner&) { ++runs; })) << when;
    EXPECT_EQ(runs, 0) << when;
    EXPECT_THROW(reservation.checkOpen(), CancellationError) << when;
  };
  EXPECT_NO_THROW(reservation.checkOpen()) << "while the group is open";

  // The other call hears the end begin, and holds it until released.
  std::latch entered(1), cancelled(1), release(1);
  std::thread other([&] {
    const CallGroup::Entered<Owner> running = reservation.enter();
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

// The open-only run gives the owner, holds the end back until it returns,
// and runs nothing once the end has begun.
TEST(CallGroupReservation, AnOpenOnlyRunRunsWhileTheGroupIsOpenAndHoldsItsEndBack) {
  auto owner = std::make_unique<Owner>();
  const Owner* const original = owner.get();
  const CallGroup::Reserved<Owner> reservation = owner->calls.reserve(*owner);
  int runs = 0;
  EXPECT_TRUE(reservation.runWhileOpen([&runs, original](Owner& given) {
    EXPECT_EQ(&given, original);
    ++runs;
  }));
  EXPECT_EQ(runs, 1);

  std::atomic<bool> ranPastEnd{false}, ran{false};
  EndDuringCall during;
  during.run(
      [&](EndDuringCall& call) {
        ran = reservation.runWhileOpen([&](Owner&) { ranPastEnd = call.holdUntilEnd([] { return true; }); });
      },
      [&owner] { owner.reset(); });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ranPastEnd) << "the end returned while the run ran";

  EXPECT_FALSE(reservation.runWhileOpen([&runs](Owner&) { ++runs; }));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vesk::platform
