#pragma once

// A tunnel manager that plays from a script. Every call is recorded in a
// journal (shared with the other doubles to check the order across them);
// each awaited call takes the next step queued for it, which may hold it at
// a gate the test opens and then make it throw; with no step queued it
// succeeds at once. The test sets the status, emits it on the status
// streams and finishes them. Used on the main queue only.

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "VeskKit/tunnel_control/profile/TunnelManaging.hpp"
#include "platform/core/AsyncStream.hpp"
#include "tests/support/AsyncGate.hpp"
#include "tests/support/CallJournal.hpp"

namespace vesk::testing {

// One scripted answer of an awaited call: held at `gate` when there is one,
// then throwing `error` when there is one.
struct ScriptedStep {
  std::shared_ptr<AsyncGate> gate;
  std::exception_ptr error;
};

// Queued steps, one taken per call.
class StepScript {
 public:
  // The next call waits at the returned gate.
  std::shared_ptr<AsyncGate> hold() {
    auto gate = std::make_shared<AsyncGate>();
    steps_.push_back(ScriptedStep{gate, nullptr});
    return gate;
  }
  // The next call throws `error` (after `gate`, when one is given).
  template <class E>
  void fail(E error, std::shared_ptr<AsyncGate> gate = nullptr) {
    steps_.push_back(ScriptedStep{std::move(gate), std::make_exception_ptr(std::move(error))});
  }
  // The next call succeeds at once.
  void succeed() { steps_.push_back(ScriptedStep{}); }

  ScriptedStep next() {
    if (steps_.empty()) return ScriptedStep{};
    ScriptedStep step = std::move(steps_.front());
    steps_.pop_front();
    return step;
  }

 private:
  std::deque<ScriptedStep> steps_;
};

// Plays one step: waits at its gate, then throws its error.
inline platform::Task<void> play(ScriptedStep step) {
  if (step.gate) co_await step.gate->wait();
  if (step.error) std::rethrow_exception(step.error);
}

class ScriptedTunnelManager final : public TunnelManaging {
 public:
  explicit ScriptedTunnelManager(std::shared_ptr<CallJournal> journal = std::make_shared<CallJournal>())
      : journal(std::move(journal)) {}

  std::shared_ptr<CallJournal> journal;
  StepScript loadScript;
  StepScript saveScript;
  StepScript saveOnDemandScript;
  // Errors thrown by the next start() calls, one each.
  std::deque<std::exception_ptr> startErrors;
  // Held provider queries: the next query waits at the gate.
  std::deque<std::shared_ptr<AsyncGate>> providerGates;
  // The provider's answer, asked when a query is answered.
  std::function<std::optional<TunnelState>()> providerAnswer = [] { return std::nullopt; };
  // Called by stop() after it is recorded, e.g. to move the status.
  std::function<void()> onStop;

  TunnelManagerStatus currentStatus = TunnelManagerStatus::invalid;
  std::optional<TunnelOnDemand> onDemandSetting;

  // What the calls received, in order.
  std::vector<TunnelProfileOptions> savedProfiles;
  std::vector<TunnelOnDemand> savedOnDemands;
  int providerQueries = 0;

  // Sets the status and delivers it on every open status stream.
  void emit(TunnelManagerStatus status) {
    currentStatus = status;
    for (const auto& continuation : continuations_) continuation.yield(status);
  }
  void finishUpdates() {
    for (const auto& continuation : continuations_) continuation.finish();
    continuations_.clear();
  }

  platform::Task<void> load() override {
    journal->record("load");
    return play(loadScript.next());
  }

  platform::Task<void> save(TunnelProfileOptions options) override {
    journal->record("save");
    savedProfiles.push_back(options);
    return saveBody(saveScript.next(), std::move(options));
  }

  void start() override {
    journal->record("start");
    if (startErrors.empty()) return;
    const std::exception_ptr error = startErrors.front();
    startErrors.pop_front();
    if (error) std::rethrow_exception(error);
  }

  void stop() override {
    journal->record("stop");
    if (onStop) onStop();
  }

  TunnelManagerStatus status() const override { return currentStatus; }

  platform::AsyncStream<TunnelManagerStatus> statusUpdates() override {
    journal->record("statusUpdates");
    auto [stream, continuation] = platform::AsyncStream<TunnelManagerStatus>::makeStream();
    continuations_.push_back(std::move(continuation));
    return std::move(stream);
  }

  std::optional<TunnelOnDemand> onDemand() const override { return onDemandSetting; }

  platform::Task<void> saveOnDemand(TunnelOnDemand onDemand) override {
    journal->record("saveOnDemand");
    savedOnDemands.push_back(onDemand);
    return saveOnDemandBody(saveOnDemandScript.next(), std::move(onDemand));
  }

  platform::Task<std::optional<TunnelState>> providerState() override {
    journal->record("providerState");
    ++providerQueries;
    std::shared_ptr<AsyncGate> gate;
    if (!providerGates.empty()) {
      gate = std::move(providerGates.front());
      providerGates.pop_front();
    }
    return providerBody(std::move(gate));
  }

 private:
  platform::Task<void> saveBody(ScriptedStep step, TunnelProfileOptions options) {
    co_await play(std::move(step));
    onDemandSetting = options.onDemand;
  }

  platform::Task<void> saveOnDemandBody(ScriptedStep step, TunnelOnDemand onDemand) {
    co_await play(std::move(step));
    onDemandSetting = std::move(onDemand);
  }

  platform::Task<std::optional<TunnelState>> providerBody(std::shared_ptr<AsyncGate> gate) {
    if (gate) co_await gate->wait();
    co_return providerAnswer();
  }

  std::vector<platform::AsyncStream<TunnelManagerStatus>::Continuation> continuations_;
};

}  // namespace vesk::testing
