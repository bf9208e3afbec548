#include "platform/core/Cancellation.hpp"

#include <algorithm>

namespace vesk::platform {

namespace {

thread_local std::shared_ptr<const CancellationToken> currentToken;

}  // namespace

CancellationToken::CancellationToken(std::vector<std::shared_ptr<const CancellationToken>> parents) {
  for (auto& parent : parents) {
    if (parent) parents_.push_back(std::move(parent));
  }
}

bool CancellationToken::isCancelled() const noexcept {
  if (cancelled_.load(std::memory_order_acquire)) return true;
  return std::any_of(parents_.begin(), parents_.end(), [](const auto& parent) { return parent->isCancelled(); });
}

void CancellationToken::cancel() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> handlers;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_.load(std::memory_order_relaxed)) return;
    cancelled_.store(true, std::memory_order_release);
    handlers.swap(handlers_);
  }
  for (auto& entry : handlers) entry.second();
}

std::uint64_t CancellationToken::addHandler(std::function<void()> onCancel) {
  std::lock_guard lock(mutex_);
  if (cancelled_.load(std::memory_order_relaxed)) return 0;
  const std::uint64_t id = ++nextID_;
  handlers_.emplace_back(id, std::move(onCancel));
  return id;
}

void CancellationToken::removeHandler(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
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
