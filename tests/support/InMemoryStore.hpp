#pragma once

// The app's store in memory: a completed purchase stays unfinished until
// finish() is called for its token, restore() delivers every unfinished one
// again (as the platform's store does at launch), and finishing a token a
// second time does nothing more. Safe from any thread.

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "VeskKit/account/billing/StorePurchasing.hpp"

namespace vesk::testing {

class InMemoryStore final : public StorePurchasing {
 public:
  // Completes with a new token: "purchase-1", "purchase-2", ...
  platform::Task<StorePurchaseOutcome> purchase(std::string productID, platform::UUID /*accountRef*/) override {
    std::lock_guard lock(mutex_);
    std::string token = "purchase-" + std::to_string(++purchases_);
    transactions_.push_back({productID, token});
    co_return StorePurchaseOutcome::completed(std::move(productID), std::move(token));
  }

  platform::Task<StoreRestoreOutcome> restore() override {
    std::lock_guard lock(mutex_);
    std::vector<StoreRestoredPurchase> unfinished;
    for (const Transaction& t : transactions_) {
      if (finishes_[t.token] == 0) unfinished.emplace_back(t.productID, t.token);
    }
    co_return StoreRestoreOutcome::completed(std::move(unfinished));
  }

  // While dropFinishes is set, a finish is lost on the way (the app stopped
  // before the store heard it).
  platform::Task<void> finish(std::string purchaseToken) override {
    std::lock_guard lock(mutex_);
    if (!dropFinishes) ++finishes_[purchaseToken];
    co_return;
  }

  // A transaction delivered by the store without a purchase through it.
  void deliver(std::string productID, std::string token) {
    std::lock_guard lock(mutex_);
    transactions_.push_back({std::move(productID), std::move(token)});
  }

  std::vector<std::string> unfinishedTokens() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> tokens;
    for (const Transaction& t : transactions_) {
      const auto found = finishes_.find(t.token);
      if (found == finishes_.end() || found->second == 0) tokens.push_back(t.token);
    }
    return tokens;
  }

  // How many finishes of the token reached the store.
  int finishCount(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto found = finishes_.find(token);
    return found == finishes_.end() ? 0 : found->second;
  }
  bool isFinished(const std::string& token) const { return finishCount(token) > 0; }

  std::atomic<bool> dropFinishes = false;

 private:
  struct Transaction {
    std::string productID;
    std::string token;
  };

  mutable std::mutex mutex_;
  std::size_t purchases_ = 0;
  std::vector<Transaction> transactions_;
  std::map<std::string, int> finishes_;
};

}  // namespace vesk::testing
