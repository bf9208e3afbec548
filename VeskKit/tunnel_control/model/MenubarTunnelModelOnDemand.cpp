#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

#include "platform/core/Caught.hpp"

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
  // A load error leaves the answer to whatever status the manager reports.
  platform::Task<void> loading = ensureLoaded();
  (void)co_await platform::caught(std::move(loading));
  co_return manager_->status() != TunnelManagerStatus::invalid;
}

platform::Task<bool> MenubarTunnelModel::installConfigurationBody() {
  if (isBusy_) co_return false;
  setIsBusy(true);
  setFailed(false);
  setHold(std::nullopt);
  Ending ending(*this, &MenubarTunnelModel::releaseBusy);

  platform::Task<void> installing = installProfile();
  const platform::Caught<void> installed = co_await platform::caught(std::move(installing));
  // Either way the profile cache no longer knows what is saved: the closure's
  // options normally carry no configuration reference, and a switch-on that
  // found its own options unchanged would skip the save and leave the
  // installed profile without one.
  loaded_ = loaded_ && installed;
  savedOptions_.reset();
  if (!installed) {
    setFailed(true);
    setHold(holdOf(installed.error()));
  } else {
    takeStateFromStatus();
  }
  ending.completed();
  co_return installed.hasValue();
}

platform::Task<void> MenubarTunnelModel::installProfile() {
  co_await ensureLoaded();
  platform::Task<void> saving = manager_->save(options_());
  co_await std::move(saving);
}

platform::Task<bool> MenubarTunnelModel::isOnDemandArmedBody() {
  platform::Task<void> loading = ensureLoaded();
  const platform::Caught<void> loaded = co_await platform::caught(std::move(loading));
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  co_return loaded && current && current->enabled;
}

platform::Task<void> MenubarTunnelModel::applyOnDemandBody(TunnelOnDemandArming arming, Proceed proceed) {
  platform::Task<void> loading = ensureLoaded();
  const platform::Caught<void> loaded = co_await platform::caught(std::move(loading));
  if (!loaded) co_return;
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  if (!current) co_return;

  // A save's error is dropped: the setting stays as the manager has it.
  const std::optional<std::vector<TrustedNetworkRules::Rule>> rules = onDemandRules_();
  if (!rules) {
    if (current->enabled) {
      platform::Task<void> disarming = storeOnDemand(TunnelOnDemand{false, current->rules});
      (void)co_await platform::caught(std::move(disarming));
    }
    co_return;
  }

  bool wanted = current->enabled;
  if (arming == TunnelOnDemandArming::followPreference) {
    wanted = savedOptions_ && savedOptions_->configReference && manager_->status() == TunnelManagerStatus::connected;
  }
  if (wanted == current->enabled && *rules == current->rules) co_return;
  if (wanted && !proceed()) co_return;
  platform::Task<void> saving = storeOnDemand(TunnelOnDemand{wanted, *rules});
  (void)co_await platform::caught(std::move(saving));
}

platform::Task<void> MenubarTunnelModel::disconnectIfLiveBody() {
  // A running switch-on or redial gives up at its next check.
  ++intentGeneration_;
  endPause();
  // Load and disarm errors are ignored: the state comes from the status
  // either way, and a tunnel that is on is stopped regardless.
  platform::Task<void> loading = ensureLoaded();
  (void)co_await platform::caught(std::move(loading));
  takeStateFromStatus();
  if (isOn(state_)) {
    co_await setOnBody(false);
  } else {
    platform::Task<void> disarming = disarmOnDemand();
    (void)co_await platform::caught(std::move(disarming));
  }
}

}  // namespace vesk
