#include "platform/core/Cancellation.hpp"

#include <algorithm>
#include <map>

namespace vesk::platform {

namespace {

thread_local std::shared_ptr<const CancellationToken> currentToken;

}  // namespace

struct CancellationToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::uint64_t nextID = 0;
  // By id, which is the order they were registered in.
  std::map<std::uint64_t, std::function<void()>> handlers;

  void cancel() {
    std::map<std::uint64_t, std::function<void()>> taken;
    {
      std::lock_guard lock(mutex);
      if (cancelled.load(std::memory_order_relaxed)) return;
      cancelled.store(true, std::memory_order_release);
      taken.swap(handlers);
    }
    for (auto& entry : taken) entry.second();
  }
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

CancellationToken::CancellationToken(std::vector<std::shared_ptr<const CancellationToken>> parents)
    : state_(std::make_shared<State>()) {
  // Room for every parent first, so that once a relay is registered only
  // registering the next one can fail, and the failure takes back those
  // already registered: a token that was never made leaves nothing in its
  // parents.
  parents_.reserve(parents.size());
  relays_.reserve(parents.size());
  try {
    for (auto& parent : parents) {
      if (!parent) continue;
      // A parent's cancellation reaches this token's handlers through the
      // shared state, which the relay holds weakly: a parent that outlives
      // this token cancels nothing that is gone.
      const std::uint64_t relay = parent->addHandler([weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) state->cancel();
      });
      parents_.push_back(std::move(parent));
      relays_.push_back(relay);
      if (relay == 0) state_->cancel();
    }
  } catch (...) {
    removeRelays();
    throw;
  }
}

CancellationToken::~CancellationToken() { removeRelays(); }

void CancellationToken::removeRelays() noexcept {
  for (std::size_t i = 0; i < parents_.size(); ++i) {
    if (relays_[i] != 0) parents_[i]->removeHandler(relays_[i]);
  }
}

bool CancellationToken::isCancelled() const noexcept {
  if (state_->cancelled.load(std::memory_order_acquire)) return true;
  // A parent sets its flag before it calls the relay that sets this one.
  return std::any_of(parents_.begin(), parents_.end(), [](const auto& parent) { return parent->isCancelled(); });
}

void CancellationToken::cancel() { state_->cancel(); }

std::uint64_t CancellationToken::addHandler(std::function<void()> onCancel) const {
  std::lock_guard lock(state_->mutex);
  // A parent's cancellation that has not reached this state yet will, and
  // call the handler then.
  if (state_->cancelled.load(std::memory_order_relaxed)) return 0;
  const std::uint64_t id = state_->nextID + 1;
  state_->handlers.emplace_hint(state_->handlers.end(), id, std::move(onCancel));
  state_->nextID = id;
  return id;
}

void CancellationToken::removeHandler(std::uint64_t id) const {
  std::lock_guard lock(state_->mutex);
  state_->handlers.erase(id);
}

namespace detail {

std::size_t handlerCount(const CancellationToken& token) {
  std::lock_guard lock(token.state_->mutex);
  return token.state_->handlers.size();
}

}  // namespace detail

std::shared_ptr<const CancellationToken> currentCancellation() { return currentToken; }

bool isCurrentlyCancelled() { return currentToken && currentToken->isCancelled(); }

void throwIfCancelled() {
  if (isCurrentlyCancelled()) throw CancellationError();
}

CancellationScope::CancellationScope(std::shared_ptr<const CancellationToken> token)
    : previous_(std::exchange(currentToken, std::move(token))) {}

CancellationScope::~CancellationScope() { currentToken = std::move(previous_); }

}  // namespace vesk::platform
