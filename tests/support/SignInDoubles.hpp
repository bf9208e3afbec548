#pragma once

// Stand-ins for what the sign-in coordinator is built with: a device key
// provider over a software key, and a session store in memory.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "VeskKit/control_plane/pipeline/DeviceKeyProviding.hpp"
#include "VeskKit/control_plane/session_store/SessionStoring.hpp"
#include "tests/support/SoftwareDeviceKey.hpp"

namespace vesk::testing {

// Gives one software key; throws while `broken` is set.
class SoftwareKeyProvider final : public DeviceKeyProviding {
 public:
  std::shared_ptr<DeviceKey> deviceKey() const override {
    if (broken) throw std::runtime_error("key unreadable");
    return key;
  }
  std::string_view storageTier() const override { return "unknown"; }

  std::shared_ptr<SoftwareDeviceKey> key = std::make_shared<SoftwareDeviceKey>();
  std::atomic<bool> broken = false;
};

// Sessions in memory; refuses to save while `refuse` is set. `beforeSave`,
// when set before the store is shared, runs at the start of every save (a
// test holds a save there on a latch).
class MemorySessionStore final : public SessionStoring {
 public:
  std::optional<SessionSecrets> load() override {
    std::lock_guard lock(mutex_);
    return session_;
  }
  void save(const SessionSecrets& session) override {
    if (beforeSave) beforeSave();
    if (refuse) throw std::runtime_error("keychain locked");
    std::lock_guard lock(mutex_);
    session_ = session;
  }
  void clear() override {
    std::lock_guard lock(mutex_);
    session_.reset();
  }

  std::atomic<bool> refuse = false;
  std::function<void()> beforeSave;

 private:
  std::mutex mutex_;
  std::optional<SessionSecrets> session_;
};

}  // namespace vesk::testing
