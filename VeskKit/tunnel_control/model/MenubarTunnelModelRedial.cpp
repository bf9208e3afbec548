#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"

namespace vesk {

namespace {

bool isDown(TunnelManagerStatus status) {
  return status == TunnelManagerStatus::disconnected || status == TunnelManagerStatus::invalid;
}

}  // namespace

platform::Task<bool> MenubarTunnelModel::reapply(Proceed proceed, platform::Clock::Duration settle) {
  return onMainQueue(shared_from_this(), redial(RedialLive::reapply, std::move(proceed), settle));
}

platform::Task<bool> MenubarTunnelModel::reroute(Proceed proceed, platform::Clock::Duration settle) {
  return onMainQueue(shared_from_this(), redial(RedialLive::reroute, std::move(proceed), settle));
}

bool MenubarTunnelModel::isLive(RedialLive live) const {
  const TunnelManagerStatus status = manager_->status();
  switch (live) {
    case RedialLive::reapply:
      return state_ == MenubarTunnelState::protected_ && status == TunnelManagerStatus::connected;
    case RedialLive::reroute:
      return isOn(state_) && (status == TunnelManagerStatus::connecting ||
                              status == TunnelManagerStatus::reasserting || status == TunnelManagerStatus::connected);
  }
  __builtin_unreachable();
}

platform::Task<void> MenubarTunnelModel::redialPause() {
  try {
    co_await clock_.sleep(redialPoll);
  } catch (const platform::CancellationError&) {
  }
}

void MenubarTunnelModel::markRedialFailed(const std::exception_ptr& error) {
  setFailed(true);
  setHold(holdOf(error));
  forgetProfile();
}

void MenubarTunnelModel::markNotRestarted() {
  setFailed(true);
  setConnectedCity(std::nullopt);
  takeStateFromStatus();
}

platform::Task<bool> MenubarTunnelModel::redial(RedialLive live, Proceed proceed, platform::Clock::Duration settle) {
  platform::Clock::Duration waited{0};
  while (redialing_ && waited < settle) {
    co_await redialPause();
    waited += redialPoll;
  }
  if (isBusy_ || redialing_ || !isLive(live) || !proceed()) co_return false;

  const std::int64_t generation = intentGeneration_;
  const std::int64_t token = ++redialToken_;
  Ending ending(*this);
  platform::Task<bool> body = performRedial(generation, token, live, proceed, settle);
  const bool restarted = co_await std::move(body);
  if (!restarted) {
    platform::Task<void> cleanUp = rearmOnDemand(generation, token, proceed);
    co_await std::move(cleanUp);
  }
  ending.completed();
  co_return restarted;
}

platform::Task<bool> MenubarTunnelModel::performRedial(std::int64_t generation, std::int64_t token, RedialLive live,
                                                       Proceed proceed, platform::Clock::Duration settle) {
  platform::Task<void> loading = ensureLoaded();
  const platform::Caught<void> loaded = co_await platform::caught(std::move(loading));
  if (!loaded) {
    markRedialFailed(loaded.error());
    co_return false;
  }

  if (!pendingRearm_) {
    const std::optional<TunnelOnDemand> current = manager_->onDemand();
    if (current && current->enabled) pendingRearm_ = current;
  }
  platform::Task<void> disarming = disarmOnDemand();
  const platform::Caught<void> disarmed = co_await platform::caught(std::move(disarming));
  if (!disarmed) {
    markRedialFailed(disarmed.error());
    co_return false;
  }
  if (generation != intentGeneration_ || token != redialToken_ || isBusy_ || !isLive(live) || !proceed()) {
    co_return false;
  }

  // Set from the stop until the body returns, however it returns.
  class Redialing {
   public:
    explicit Redialing(bool& flag) : flag_(flag) { flag_ = true; }
    Redialing(const Redialing&) = delete;
    Redialing& operator=(const Redialing&) = delete;
    ~Redialing() { flag_ = false; }

   private:
    bool& flag_;
  };
  const Redialing redialing(redialing_);
  setState(MenubarTunnelState::turningOff);
  manager_->stop();
  platform::Clock::Duration waited{0};
  while (!isDown(manager_->status()) && waited < settle) {
    co_await redialPause();
    waited += redialPoll;
  }
  // Asked again after every await, so that a switch operation meanwhile never
  // ends in a start.
  const auto stillWanted = [this, generation, &proceed] {
    return generation == intentGeneration_ && !isBusy_ && proceed();
  };
  if (!stillWanted()) co_return false;
  if (!isDown(manager_->status())) {
    markNotRestarted();
    co_return false;
  }

  platform::Task<std::optional<TunnelConfigBlob>> fetching = fetchBlob();
  const platform::Caught<std::optional<TunnelConfigBlob>> blob = co_await platform::caught(std::move(fetching));
  if (!stillWanted()) co_return false;
  // A provider that failed gave no blob.
  if (!blob || !*blob) {
    markNotRestarted();
    co_return false;
  }

  const std::shared_ptr<const TunnelConfigWriting> writer = configWriter_;
  const TunnelConfigBlob& toWrite = **blob;
  auto write = [&writer, &toWrite] { return writer->save(toWrite); };
  platform::Task<platform::Bytes> writing = platform::background(write);
  const platform::Caught<platform::Bytes> reference = co_await platform::caught(std::move(writing));
  if (!reference) {
    markRedialFailed(reference.error());
    co_return false;
  }
  if (!stillWanted()) co_return false;

  platform::Task<bool> saving = saveIfChanged(profileOptions(*reference));
  const platform::Caught<bool> saved = co_await platform::caught(std::move(saving));
  if (!saved) {
    markRedialFailed(saved.error());
    co_return false;
  }
  if (*saved && !stillWanted()) {
    // The save may have armed on-demand again for a tunnel that stays off.
    if (!isBusy_ && !isOn(state_)) {
      platform::Task<void> disarmingAgain = disarmOnDemand();
      const platform::Caught<void> disarmedAgain = co_await platform::caught(std::move(disarmingAgain));
      if (!disarmedAgain) markRedialFailed(disarmedAgain.error());
    }
    co_return false;
  }

  pendingRearm_.reset();
  const std::string& city = toWrite.server.city;
  setConnectedCity(city.empty() ? std::nullopt : std::optional<std::string>(city));
  setState(MenubarTunnelState::connecting);
  const platform::Caught<void> started = platform::caught([this] { manager_->start(); });
  if (!started) {
    markRedialFailed(started.error());
    co_return false;
  }
  co_return true;
}

platform::Task<void> MenubarTunnelModel::rearmOnDemand(std::int64_t generation, std::int64_t token, Proceed proceed) {
  // Only the newest redial may clean up.
  if (!pendingRearm_ || token != redialToken_) co_return;
  pendingRearm_.reset();
  if (generation != intentGeneration_ || isBusy_ || !proceed()) co_return;
  const std::optional<std::vector<TrustedNetworkRules::Rule>> rules = onDemandRules_();
  if (!rules) co_return;
  const auto armedWithTheseRules = [this, &rules] {
    const std::optional<TunnelOnDemand> current = manager_->onDemand();
    return current && current->enabled && current->rules == *rules;
  };
  if (armedWithTheseRules()) co_return;

  const TunnelOnDemand armed{true, *rules};
  platform::Task<void> saving = storeOnDemand(armed);
  const platform::Caught<void> saved = co_await platform::caught(std::move(saving));
  if (saved) co_return;

  loaded_ = false;
  platform::Task<void> loading = ensureLoaded();
  const platform::Caught<void> reloaded = co_await platform::caught(std::move(loading));
  if (!reloaded || armedWithTheseRules()) co_return;
  if (generation != intentGeneration_ || isBusy_ || !proceed()) co_return;
  // Errors are dropped: the clean-up has nothing left to try.
  platform::Task<void> savingAgain = storeOnDemand(armed);
  (void)co_await platform::caught(std::move(savingAgain));
}

}  // namespace vesk
