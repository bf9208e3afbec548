#pragma once

// Reporters that answer like the control plane, from a script, and can be
// held on a latch. Each report runs on the network pool, which grows (up
// to its limit) with the calls waiting there, so latched reports never hold the shared pool:
// it is recorded on arrival, waits for `latch` when one is set, then
// answers with the next scripted step or, when none is left, the control
// plane's own rule.
// waitForReports(n) lets a test hold several reports in flight at once.
//
// The purchase rule: the first report of a token is applied ("ok"), every
// later one replayed ("replay"). The gift rule: the first report of a token
// mints "CODE-<token>", later ones give the same code ("existing").

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "VeskKit/account/billing/GiftReporting.hpp"
#include "VeskKit/account/billing/PurchaseReporting.hpp"
#include "platform/core/Background.hpp"
#include "tests/support/net/ScriptedTransport.hpp"

namespace vesk::testing {

// What the two reporters share: arrivals, the latch and the script.
template <class Answer>
class ReportScript {
 public:
  using Step = std::function<Answer(const std::string& token)>;

  void then(Step step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  void thenAnswer(Answer answer) {
    then([answer](const std::string&) { return answer; });
  }
  // The next report throws `error` instead of answering.
  template <class Error>
  void thenThrow(Error error) {
    then([error](const std::string&) -> Answer { throw error; });
  }

  // Blocks until `count` reports have arrived; false after ten seconds.
  bool waitForReports(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals_.size() >= count; });
  }
  std::vector<std::string> arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }
  // Tokens answered so far (a report that threw is not answered).
  std::vector<std::string> answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  bool hasAnswered(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return std::find(answered_.begin(), answered_.end(), token) != answered_.end();
  }

  // Reports wait here after arriving, while it is set and closed.
  Gate* latch = nullptr;

 protected:
  // Runs one report: arrival, latch, then the scripted step or `rule`.
  Answer respond(const std::string& token, const std::function<Answer(const std::string&, bool first)>& rule) {
    Step step;
    {
      std::lock_guard lock(mutex_);
      arrivals_.push_back(token);
      if (!steps_.empty()) {
        step = std::move(steps_.front());
        steps_.pop_front();
      }
    }
    arrived_.notify_all();
    if (latch) latch->wait();
    Answer answer = [&] {
      if (step) return step(token);
      std::lock_guard lock(mutex_);
      return rule(token, taken_.insert(token).second);
    }();
    std::lock_guard lock(mutex_);
    answered_.push_back(token);
    return answer;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::deque<Step> steps_;
  std::vector<std::string> arrivals_;
  std::vector<std::string> answered_;
  std::set<std::string> taken_;
};

class ScriptedPurchaseReporter final : public PurchaseReporting,
                                       public ReportScript<Expected<PurchaseReportOutcome, PurchaseReportFailure>> {
 public:
  using Answer = Expected<PurchaseReportOutcome, PurchaseReportFailure>;

  platform::Task<Answer> report(std::string purchaseToken) override {
    auto work = [this, purchaseToken] {
      return respond(purchaseToken, [](const std::string&, bool first) {
        return Answer(first ? PurchaseReportOutcome::applied : PurchaseReportOutcome::replayed);
      });
    };
    co_return co_await platform::onNetwork(work);
  }
};

class ScriptedGiftReporter final : public GiftReporting,
                                   public ReportScript<Expected<GiftReportOutcome, GiftReportFailure>> {
 public:
  using Answer = Expected<GiftReportOutcome, GiftReportFailure>;

  platform::Task<Answer> report(std::string /*productID*/, std::string purchaseToken) override {
    auto work = [this, purchaseToken] {
      return respond(purchaseToken, [](const std::string& token, bool) {
        return Answer(GiftReportOutcome::minted(GiftCode("CODE-" + token, "yearly", std::nullopt)));
      });
    };
    co_return co_await platform::onNetwork(work);
  }
};

}  // namespace vesk::testing
