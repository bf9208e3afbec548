#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"
#include "platform/core/Background.hpp"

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
  takeStateFromStatus();
  loaded_ = false;
  savedOptions_.reset();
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
  platform::Task<bool> body = performRedial(generation, token, live, proceed, settle);
  if (co_await std::move(body)) co_return true;
  platform::Task<void> cleanUp = rearmOnDemand(generation, token, proceed);
  co_await std::move(cleanUp);
  co_return false;
}

platform::Task<bool> MenubarTunnelModel::performRedial(std::int64_t generation, std::int64_t token, RedialLive live,
                                                       Proceed proceed, platform::Clock::Duration settle) {
  std::exception_ptr error;
  try {
    co_await ensureLoaded();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    markRedialFailed(error);
    co_return false;
  }

  if (!pendingRearm_) {
    const std::optional<TunnelOnDemand> current = manager_->onDemand();
    if (current && current->enabled) pendingRearm_ = current;
  }
  try {
    co_await disarmOnDemand();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    markRedialFailed(error);
    co_return false;
  }
  if (generation != intentGeneration_ || token != redialToken_ || isBusy_ || !isLive(live) || !proceed()) {
    co_return false;
  }

  redialing_ = true;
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
  if (!stillWanted()) {
    redialing_ = false;
    co_return false;
  }
  if (!isDown(manager_->status())) {
    setFailed(true);
    setConnectedCity(std::nullopt);
    takeStateFromStatus();
    redialing_ = false;
    co_return false;
  }

  std::optional<TunnelConfigBlob> blob;
  try {
    platform::Task<std::optional<TunnelConfigBlob>> fetch = configProvider_->currentBlob();
    blob = co_await std::move(fetch);
  } catch (...) {
    blob.reset();
  }
  if (!stillWanted()) {
    redialing_ = false;
    co_return false;
  }
  if (!blob) {
    setFailed(true);
    setConnectedCity(std::nullopt);
    takeStateFromStatus();
    redialing_ = false;
    co_return false;
  }

  platform::Bytes reference;
  const std::shared_ptr<const TunnelConfigWriting> writer = configWriter_;
  const TunnelConfigBlob& toWrite = *blob;
  auto write = [&writer, &toWrite] { return writer->save(toWrite); };
  try {
    reference = co_await platform::background(write);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    redialing_ = false;
    markRedialFailed(error);
    co_return false;
  }
  if (!stillWanted()) {
    redialing_ = false;
    co_return false;
  }

  bool saved = false;
  try {
    platform::Task<bool> save = saveIfChanged(profileOptions(reference));
    saved = co_await std::move(save);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    redialing_ = false;
    markRedialFailed(error);
    co_return false;
  }
  if (saved && !stillWanted()) {
    // The save may have armed on-demand again for a tunnel that stays off.
    if (!isBusy_ && !isOn(state_)) {
      try {
        co_await disarmOnDemand();
      } catch (...) {
        error = std::current_exception();
      }
      if (error) markRedialFailed(error);
    }
    redialing_ = false;
    co_return false;
  }

  pendingRearm_.reset();
  const std::string& city = blob->server.city;
  setConnectedCity(city.empty() ? std::nullopt : std::optional<std::string>(city));
  setState(MenubarTunnelState::connecting);
  try {
    manager_->start();
  } catch (...) {
    error = std::current_exception();
  }
  redialing_ = false;
  if (error) {
    markRedialFailed(error);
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
  bool saved = false;
  try {
    platform::Task<void> save = manager_->saveOnDemand(armed);
    co_await std::move(save);
    saved = true;
  } catch (...) {
  }
  if (saved) {
    if (savedOptions_) savedOptions_->onDemand = armed;
    co_return;
  }

  loaded_ = false;
  bool reloaded = false;
  try {
    co_await ensureLoaded();
    reloaded = true;
  } catch (...) {
  }
  if (!reloaded || armedWithTheseRules()) co_return;
  if (generation != intentGeneration_ || isBusy_ || !proceed()) co_return;
  try {
    platform::Task<void> save = manager_->saveOnDemand(armed);
    co_await std::move(save);
    saved = true;
  } catch (...) {
  }
  if (saved && savedOptions_) savedOptions_->onDemand = armed;
}

}  // namespace vesk
