#pragma once

// Cancellation shared between a task and the blocking work it waits for.
//
// A token is a flag set once, by cancel(), from any thread. A task's token
// is cancelled by TaskHandle::cancel(); sleeps see it through handlers,
// blocking work by asking isCancelled() (the transport asks from its
// progress callback, so a cancelled transfer ends within about a second).
//
// Blocking work learns its task's token without being handed it: while a
// job of `background` runs, currentCancellation() on that thread gives the
// token of the task that awaits the job, and a request made there carries it
// (HTTPRequest's default). A CancellationScope narrows it for a stretch of
// work, for instance to a token that an owner also cancels.

#include <atomic>
#include <cstdint>
#include <exception>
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

class CancellationToken {
 public:
  CancellationToken() = default;
  // A token that also counts as cancelled whenever one of `parents` is; null
  // parents are skipped. Handlers hear only this token's own cancel().
  explicit CancellationToken(std::vector<std::shared_ptr<const CancellationToken>> parents);
  CancellationToken(const CancellationToken&) = delete;
  CancellationToken& operator=(const CancellationToken&) = delete;

  // Cheap enough for a transfer's progress callback.
  bool isCancelled() const noexcept;

  // Sets the flag and calls each registered handler once, outside the lock.
  void cancel();

  // Registers a handler for a later cancel(). Gives 0 and registers nothing
  // when the flag is already set.
  std::uint64_t addHandler(std::function<void()> onCancel);
  void removeHandler(std::uint64_t id);

 private:
  std::vector<std::shared_ptr<const CancellationToken>> parents_;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  std::uint64_t nextID_ = 0;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> handlers_;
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
