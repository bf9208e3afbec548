#include "platform/core/CallGroup.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::platform {

struct CallGroup::State {
  // Counts a call (or work run while open) unless the group's end has
  // begun.
  bool begin() {
    std::lock_guard lock(mutex);
    if (ended) return false;
    ++running;
    return true;
  }

  // Notified under the lock: an end that sees no call running may let the
  // owner go at once.
  void finish() noexcept {
    std::lock_guard lock(mutex);
    --running;
    if (running == 0) idle.notify_all();
  }

  const std::shared_ptr<CancellationToken> end = std::make_shared<CancellationToken>();
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t running = 0;
  bool ended = false;
};

CallGroup::CallGroup() : state_(std::make_shared<State>()) {}

CallGroup::~CallGroup() { cancelAndWait(); }

CallGroup::Call CallGroup::enter(const std::shared_ptr<State>& state, std::shared_ptr<const CancellationToken> also) {
  // Counted before its token is made, so that an end that comes meanwhile
  // waits for the call (and the token hears it).
  if (!state->begin()) throw CancellationError();
  std::shared_ptr<CancellationToken> token;
  try {
    token = std::make_shared<CancellationToken>(
        std::vector<std::shared_ptr<const CancellationToken>>{currentCancellation(), state->end, std::move(also)});
  } catch (...) {
    // No call came of it: an end waiting for the group must not wait for it.
    state->finish();
    throw;
  }
  return Call(state, std::move(token));
}

bool CallGroup::holdOpen(State& state) { return state.begin(); }

void CallGroup::releaseHold(State& state) noexcept { state.finish(); }

void CallGroup::cancelAndWait() {
  {
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
  }
  state_->end->cancel();
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [this] { return state_->running == 0; });
}

CallGroup::Call::Call(std::shared_ptr<State> state, std::shared_ptr<const CancellationToken> token)
    : state_(std::move(state)), scope_(std::move(token)) {}

CallGroup::Call::~Call() { state_->finish(); }

}  // namespace vesk::platform
