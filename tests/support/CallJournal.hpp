#pragma once

// The calls several doubles received, in the order they came, as short
// words ("load", "save", "start"...), so a test can check the order across
// collaborators. Safe from any thread.

#include <mutex>
#include <string>
#include <vector>

namespace vesk::testing {

class CallJournal {
 public:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace vesk::testing
