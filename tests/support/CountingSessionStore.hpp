#pragma once

// A session store in memory for tests of the session's readers and writers:
// reads, saves and clears can each be made to fail (the next save with any
// exception), every call is counted, and a hook runs after each read so a
// test can hold a reader at that moment. Safe from any thread.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "VeskKit/control_plane/session_store/SessionStoring.hpp"

namespace vesk::testing {

class CountingSessionStore final : public SessionStoring {
 public:
  std::optional<SessionSecrets> load() override {
    const int number = ++loads;
    if (refuseLoad) throw std::runtime_error("keychain unreadable");
    std::optional<SessionSecrets> read;
    {
      std::lock_guard lock(mutex_);
      read = session_;
    }
    if (afterRead) afterRead(number);
    return read;
  }
  void save(const SessionSecrets& session) override {
    ++saves;
    if (refuseSave) throw std::runtime_error("keychain locked");
    std::lock_guard lock(mutex_);
    if (const std::exception_ptr error = std::exchange(nextSaveThrows_, nullptr)) std::rethrow_exception(error);
    session_ = session;
  }
  void clear() override {
    ++clears;
    if (refuseClear) throw std::runtime_error("keychain locked");
    std::lock_guard lock(mutex_);
    session_.reset();
  }

  // What the store holds, without counting a read.
  std::optional<SessionSecrets> peek() const {
    std::lock_guard lock(mutex_);
    return session_;
  }
  // The next save throws `error` instead of saving; later ones save.
  void throwOnNextSave(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    nextSaveThrows_ = std::move(error);
  }
  // Puts a session in place, without counting a save.
  void put(std::optional<SessionSecrets> session) {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
  }

  // Runs after each read with its number (from 1), the value already taken:
  // holding it there keeps a reader with what it read. Set before use.
  std::function<void(int)> afterRead;

  std::atomic<bool> refuseLoad = false;
  std::atomic<bool> refuseSave = false;
  std::atomic<bool> refuseClear = false;
  std::atomic<int> loads = 0;
  std::atomic<int> saves = 0;
  std::atomic<int> clears = 0;

 private:
  mutable std::mutex mutex_;
  std::optional<SessionSecrets> session_;
  std::exception_ptr nextSaveThrows_;
};

}  // namespace vesk::testing
