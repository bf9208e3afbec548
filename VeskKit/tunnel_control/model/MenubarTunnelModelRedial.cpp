#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/ScopeEnd.hpp"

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
  redialing_ = true;
  const platform::ScopeEnd redialingEnds([this] { redialing_ = false; });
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

  // A save that saved nothing is not asked about: the start follows at once.
  auto goOn = [&stillWanted](BringUpStep after, bool saved) {
    return (after == BringUpStep::save && !saved) || stillWanted();
  };
  platform::Task<BringUpEnd> bringingUp = bringUp(BringUp{false, goOn});
  const BringUpEnd end = co_await std::move(bringingUp);
  platform::Task<bool> finishing = finishRedial(end);
  co_return co_await std::move(finishing);
}

platform::Task<bool> MenubarTunnelModel::finishRedial(BringUpEnd end) {
  switch (end.kind) {
    case BringUpEnd::Kind::started:
      co_return true;
    case BringUpEnd::Kind::gaveUp:
      // A save may have armed on-demand again for a tunnel that stays off.
      if (end.step == BringUpStep::save && !isBusy_ && !isOn(state_)) {
        platform::Task<void> disarming = disarmOnDemand();
        const platform::Caught<void> disarmed = co_await platform::caught(std::move(disarming));
        if (!disarmed) markRedialFailed(disarmed.error());
      }
      co_return false;
    case BringUpEnd::Kind::noBlob:
      markNotRestarted();
      co_return false;
    case BringUpEnd::Kind::failed:
      // Unlike a switch-on, a provider that failed counts as one without a
      // blob.
      if (end.step == BringUpStep::fetch) {
        markNotRestarted();
      } else {
        markRedialFailed(end.error);
      }
      co_return false;
  }
  __builtin_unreachable();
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
