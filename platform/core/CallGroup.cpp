#include "platform/core/CallGroup.hpp"

#include <utility>
#include <vector>

namespace vesk::platform {

CallGroup::CallGroup() = default;

CallGroup::~CallGroup() { cancelAndWait(); }

CallGroup::Call CallGroup::enter(std::shared_ptr<const CancellationToken> also) {
  // Counted before its token is made, so that an end that comes meanwhile
  // waits for the call (and the token hears it).
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  std::shared_ptr<CancellationToken> token;
  try {
    token = std::make_shared<CancellationToken>(
        std::vector<std::shared_ptr<const CancellationToken>>{currentCancellation(), end_, std::move(also)});
  } catch (...) {
    // No call came of it: an end waiting for the group must not wait for it.
    std::lock_guard lock(mutex_);
    --running_;
    if (running_ == 0) idle_.notify_all();
    throw;
  }
  return Call(*this, std::move(token));
}

void CallGroup::cancelAndWait() {
  end_->cancel();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

CallGroup::Call::Call(CallGroup& group, std::shared_ptr<const CancellationToken> token)
    : group_(group), scope_(std::move(token)) {}

CallGroup::Call::~Call() {
  // Notified under the lock: the owner may be destroyed as soon as it sees
  // no call running, and this is the group's last use here.
  std::lock_guard lock(group_.mutex_);
  --group_.running_;
  if (group_.running_ == 0) group_.idle_.notify_all();
}

}  // namespace vesk::platform
