#include "platform/core/Cancellation.hpp"

#include <algorithm>

namespace vesk::platform {

namespace {

thread_local std::shared_ptr<const CancellationToken> currentToken;

}  // namespace

struct CancellationToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::uint64_t nextID = 0;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> handlers;

  void cancel() {
    std::vector<std::pair<std::uint64_t, std::function<void()>>> taken;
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
  for (auto& parent : parents) {
    if (!parent) continue;
    // A parent's cancellation reaches this token's handlers through the
    // shared state, which the relay holds weakly: a parent that outlives
    // this token cancels nothing that is gone.
    const std::uint64_t relay = parent->addHandler([weak = std::weak_ptr<State>(state_)] {
      if (const auto state = weak.lock()) state->cancel();
    });
    if (relay == 0) state_->cancel();
    parents_.push_back(std::move(parent));
    relays_.push_back(relay);
  }
}

CancellationToken::~CancellationToken() {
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
  const std::uint64_t id = ++state_->nextID;
  state_->handlers.emplace_back(id, std::move(onCancel));
  return id;
}

void CancellationToken::removeHandler(std::uint64_t id) const {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->handlers, [id](const auto& entry) { return entry.first == id; });
}

std::shared_ptr<const CancellationToken> currentCancellation() { return currentToken; }

bool isCurrentlyCancelled() { return currentToken && currentToken->isCancelled(); }

void throwIfCancelled() {
  if (isCurrentlyCancelled()) throw CancellationError();
}

CancellationScope::CancellationScope(std::shared_ptr<const CancellationToken> token)
    : previous_(std::exchange(currentToken, std::move(token))) {}

CancellationScope::~CancellationScope() { currentToken = std::move(previous_); }

}  // namespace vesk::platform
