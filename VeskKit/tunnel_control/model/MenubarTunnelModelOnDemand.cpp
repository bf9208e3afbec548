#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

namespace vesk {

platform::Task<bool> MenubarTunnelModel::configurationExists() {
  return onMainQueue(shared_from_this(), configurationExistsBody());
}

platform::Task<bool> MenubarTunnelModel::installConfiguration() {
  return onMainQueue(shared_from_this(), installConfigurationBody());
}

platform::Task<bool> MenubarTunnelModel::isOnDemandArmed() {
  return onMainQueue(shared_from_this(), isOnDemandArmedBody());
}

platform::Task<void> MenubarTunnelModel::applyOnDemand(TunnelOnDemandArming arming, Proceed proceed) {
  return onMainQueue(shared_from_this(), applyOnDemandBody(arming, std::move(proceed)));
}

platform::Task<void> MenubarTunnelModel::disconnectIfLive() {
  return onMainQueue(shared_from_this(), disconnectIfLiveBody());
}

platform::Task<bool> MenubarTunnelModel::configurationExistsBody() {
  try {
    co_await ensureLoaded();
  } catch (...) {
  }
  co_return manager_->status() != TunnelManagerStatus::invalid;
}

platform::Task<bool> MenubarTunnelModel::installConfigurationBody() {
  if (isBusy_) co_return false;
  setIsBusy(true);
  setFailed(false);
  setHold(std::nullopt);

  std::exception_ptr error;
  try {
    co_await ensureLoaded();
    platform::Task<void> save = manager_->save(options_());
    co_await std::move(save);
  } catch (...) {
    error = std::current_exception();
  }
  // Either way the profile cache no longer knows what is saved: the closure's
  // options normally carry no configuration reference, and a switch-on that
  // found its own options unchanged would skip the save and leave the
  // installed profile without one.
  loaded_ = loaded_ && !error;
  savedOptions_.reset();
  if (error) {
    setFailed(true);
    setHold(holdOf(error));
  } else {
    takeStateFromStatus();
  }
  setIsBusy(false);
  co_return !error;
}

platform::Task<bool> MenubarTunnelModel::isOnDemandArmedBody() {
  bool loaded = false;
  try {
    co_await ensureLoaded();
    loaded = true;
  } catch (...) {
  }
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  co_return loaded && current && current->enabled;
}

platform::Task<void> MenubarTunnelModel::applyOnDemandBody(TunnelOnDemandArming arming, Proceed proceed) {
  bool loaded = false;
  try {
    co_await ensureLoaded();
    loaded = true;
  } catch (...) {
  }
  if (!loaded) co_return;
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  if (!current) co_return;

  const std::optional<std::vector<TrustedNetworkRules::Rule>> rules = onDemandRules_();
  if (!rules) {
    if (current->enabled) {
      platform::Task<void> disarm = saveOnDemandDroppingErrors(TunnelOnDemand{false, current->rules});
      co_await std::move(disarm);
    }
    co_return;
  }

  bool wanted = current->enabled;
  if (arming == TunnelOnDemandArming::followPreference) {
    wanted = savedOptions_ && savedOptions_->configReference && manager_->status() == TunnelManagerStatus::connected;
  }
  if (wanted == current->enabled && *rules == current->rules) co_return;
  if (wanted && !proceed()) co_return;
  platform::Task<void> save = saveOnDemandDroppingErrors(TunnelOnDemand{wanted, *rules});
  co_await std::move(save);
}

platform::Task<void> MenubarTunnelModel::saveOnDemandDroppingErrors(TunnelOnDemand onDemand) {
  bool saved = false;
  try {
    platform::Task<void> save = manager_->saveOnDemand(onDemand);
    co_await std::move(save);
    saved = true;
  } catch (...) {
  }
  if (saved && savedOptions_) savedOptions_->onDemand = std::move(onDemand);
}

platform::Task<void> MenubarTunnelModel::disconnectIfLiveBody() {
  // A running switch-on or redial gives up at its next check.
  ++intentGeneration_;
  endPause();
  try {
    co_await ensureLoaded();
  } catch (...) {
  }
  takeStateFromStatus();
  if (isOn(state_)) {
    co_await setOnBody(false);
  } else {
    try {
      co_await disarmOnDemand();
    } catch (...) {
    }
  }
}

}  // namespace vesk
