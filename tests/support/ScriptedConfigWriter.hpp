#pragma once

// A configuration writer that answers a chosen reference or throws, and
// records "write" in the journal. It runs off the main queue (the model
// calls it through background()), so its settings are read under a lock;
// `during` runs inside the write, for a test that must act while the write
// is in flight.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "tests/support/CallJournal.hpp"

namespace vesk::testing {

class ScriptedConfigWriter final : public TunnelConfigWriting {
 public:
  explicit ScriptedConfigWriter(std::shared_ptr<CallJournal> journal = std::make_shared<CallJournal>())
      : journal_(std::move(journal)) {}

  void setReference(platform::Bytes reference) {
    std::lock_guard lock(mutex_);
    reference_ = std::move(reference);
  }
  template <class E>
  void failWith(E error) {
    std::lock_guard lock(mutex_);
    error_ = std::make_exception_ptr(std::move(error));
  }
  // Writes succeed again.
  void succeed() {
    std::lock_guard lock(mutex_);
    error_ = nullptr;
  }
  void setDuring(std::function<void()> during) {
    std::lock_guard lock(mutex_);
    during_ = std::move(during);
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

  platform::Bytes save(const TunnelConfigBlob&) const override {
    journal_->record("write");
    std::function<void()> during;
    std::exception_ptr error;
    platform::Bytes reference;
    {
      std::lock_guard lock(mutex_);
      ++writes_;
      during = during_;
      error = error_;
      reference = reference_;
    }
    if (during) during();
    if (error) std::rethrow_exception(error);
    return reference;
  }

 private:
  std::shared_ptr<CallJournal> journal_;
  mutable std::mutex mutex_;
  platform::Bytes reference_{0x0f, 0x01};
  std::exception_ptr error_;
  std::function<void()> during_;
  mutable int writes_ = 0;
};

}  // namespace vesk::testing
