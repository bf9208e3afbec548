#pragma once

// The blocking calls an object has running on other threads (background
// jobs working on its members), owned by that object. Each call runs under a
// cancellation token that the owner's end cancels, and the owner's end waits
// until every call has returned, so no call outlives what it works on.
//
//   platform::Task<Outcome> Owner::operation() {
//     auto work = [this] {
//       const platform::CallGroup::Call call = calls_.enter();
//       return operationNow();
//     };
//     co_return co_await platform::onNetwork(work);
//   }
//
// The owner declares its CallGroup as its last member, so that it is
// destroyed first, while everything the calls use still exists.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/core/Cancellation.hpp"

namespace vesk::platform {

class CallGroup {
 public:
  CallGroup();
  // cancelAndWait().
  ~CallGroup();
  CallGroup(const CallGroup&) = delete;
  CallGroup& operator=(const CallGroup&) = delete;

  // One call, on the thread that made it, for its scope's life. Meanwhile
  // the thread's current cancellation is cancelled with the one it replaces
  // (the awaiting task's), with the group's end, and with `also` when given.
  class Call {
   public:
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();

   private:
    friend class CallGroup;
    Call(CallGroup& group, std::shared_ptr<const CancellationToken> token);

    CallGroup& group_;
    CancellationScope scope_;
  };

  [[nodiscard]] Call enter(std::shared_ptr<const CancellationToken> also = nullptr);

  // Cancels every call, running and to come, and waits until none runs. The
  // calls end as their work sees the cancellation (a transfer at once).
  // Must not be called from inside a call of this group.
  void cancelAndWait();

 private:
  const std::shared_ptr<CancellationToken> end_ = std::make_shared<CancellationToken>();
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace vesk::platform
