#pragma once

// Cancellation shared between a task and the blocking work it waits for.
//
// A token is a flag set once, by cancel(), from any thread. A task's token
// is cancelled by TaskHandle::cancel(); sleeps, waits for another task's
// handle and transfers hear it through handlers, other blocking work by
// asking isCancelled().
//
// Blocking work learns its task's token without being handed it: while a
// job of `background` runs, currentCancellation() on that thread gives the
// token of the task that awaits the job, and a request made there carries it
// (HTTPRequest's default). A CancellationScope narrows it for a stretch of
// work, for instance to a token that an owner also cancels.

#include <atomic>
#include <cstdint>
#include <exception>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::platform {

// What a cancelled operation throws.
class CancellationError : public std::exception {
 public:
  const char* what() const noexcept override { return "CancellationError()"; }
};

class CancellationToken;

namespace detail {
// For tests: the handlers a token holds for a later cancellation (a child's
// relay counts as one handler of each parent), so a test can show that what
// registered one has taken it away again.
std::size_t handlerCount(const CancellationToken& token);
}  // namespace detail

class CancellationToken {
 public:
  CancellationToken();
  // A token that is also cancelled whenever one of `parents` is (then or
  // later, through any depth of parents); null parents are skipped.
  explicit CancellationToken(std::vector<std::shared_ptr<const CancellationToken>> parents);
  CancellationToken(const CancellationToken&) = delete;
  CancellationToken& operator=(const CancellationToken&) = delete;
  ~CancellationToken();

  // Cheap enough to ask in a loop.
  bool isCancelled() const noexcept;

  // Sets the flag and calls each registered handler once, outside the lock.
  void cancel();

  // Registers a handler for a later cancellation, its own cancel() or a
  // parent's. Gives 0 and registers nothing when the token is already
  // cancelled. The handler runs once, on the cancelling thread; handlers run
  // in the order they were registered. Removing one costs logarithmic time
  // in the number registered, so a long-lived token (a parent of many
  // children) lets any number of them go in n log n.
  std::uint64_t addHandler(std::function<void()> onCancel) const;
  void removeHandler(std::uint64_t id) const;

 private:
  friend std::size_t detail::handlerCount(const CancellationToken& token);

  // Takes this token's relays out of its parents.
  void removeRelays() noexcept;

  // The flag and the handlers, shared with what a parent calls on its own
  // cancellation, so that a parent cancelled while this token goes away
  // still finds them.
  struct State;

  std::shared_ptr<State> state_;
  std::vector<std::shared_ptr<const CancellationToken>> parents_;
  // What each parent calls on this token's behalf, by parent.
  std::vector<std::uint64_t> relays_;
};

// The token of the work running on this thread; null outside any.
std::shared_ptr<const CancellationToken> currentCancellation();

// True when the work running on this thread has been cancelled.
bool isCurrentlyCancelled();

// Throws CancellationError when the work running on this thread has been
// cancelled: blocking work's counterpart of `co_await checkCancellation()`.
void throwIfCancelled();

// Makes `token` the current one on this thread for the scope's life, then
// restores the one before. Scopes nest; each lives on one thread.
class CancellationScope {
 public:
  explicit CancellationScope(std::shared_ptr<const CancellationToken> token);
  CancellationScope(const CancellationScope&) = delete;
  CancellationScope& operator=(const CancellationScope&) = delete;
  ~CancellationScope();

 private:
  std::shared_ptr<const CancellationToken> previous_;
};

}  // namespace vesk::platform
