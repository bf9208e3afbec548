#pragma once

// User defaults held in memory only, for tests: what is set is what is read,
// with no environment fallback for any key.

#include <map>
#include <mutex>
#include <string>

#include "platform/store/UserDefaults.hpp"

namespace vesk::testing {

class InMemoryUserDefaults final : public platform::UserDefaults {
 public:
  InMemoryUserDefaults() = default;
  explicit InMemoryUserDefaults(platform::PropertyListValue::Dictionary values) : values_(std::move(values)) {}

  std::optional<platform::PropertyListValue> object(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  bool set(std::string_view key, platform::PropertyListValue value) override {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    ++writes_;
    return true;
  }
  bool remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
    ++writes_;
    return true;
  }

  bool compareAndSet(std::string_view key, const std::optional<platform::PropertyListValue>& expected,
                     std::optional<platform::PropertyListValue> value) override {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(std::string(key));
    const bool matches = it == values_.end() ? !expected : expected && it->second == *expected;
    if (!matches) return false;
    if (value) {
      values_.insert_or_assign(std::string(key), std::move(*value));
    } else {
      values_.erase(std::string(key));
    }
    ++writes_;
    return true;
  }

  // How many sets, removes and compareAndSets that matched reached this store.
  int writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  mutable std::mutex mutex_;
  platform::PropertyListValue::Dictionary values_;
  int writes_ = 0;
};

}  // namespace vesk::testing
