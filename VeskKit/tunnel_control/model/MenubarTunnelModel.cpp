#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

#include <exception>
#include <utility>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "platform/core/Background.hpp"

namespace vesk {

std::optional<MenubarTunnelHold> MenubarTunnelModel::holdOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (const auto* holdError = dynamic_cast<const MenubarTunnelHoldError*>(&e)) return holdError->hold;
  } catch (...) {
  }
  return std::nullopt;
}

std::shared_ptr<MenubarTunnelModel> MenubarTunnelModel::make(std::shared_ptr<TunnelManaging> manager,
                                                             std::shared_ptr<TunnelConfigProviding> configProvider,
                                                             std::shared_ptr<const TunnelConfigWriting> configWriter,
                                                             RulesSource onDemandRules, OptionsSource options,
                                                             Environment environment) {
  return std::shared_ptr<MenubarTunnelModel>(new MenubarTunnelModel(std::move(manager), std::move(configProvider),
                                                                    std::move(configWriter), std::move(onDemandRules),
                                                                    std::move(options), std::move(environment)));
}

MenubarTunnelModel::MenubarTunnelModel(std::shared_ptr<TunnelManaging> manager,
                                       std::shared_ptr<TunnelConfigProviding> configProvider,
                                       std::shared_ptr<const TunnelConfigWriting> configWriter,
                                       RulesSource onDemandRules, OptionsSource options, Environment environment)
    : manager_(std::move(manager)),
      options_(std::move(options)),
      configProvider_(std::move(configProvider)),
      configWriter_(std::move(configWriter)),
      onDemandRules_(std::move(onDemandRules)),
      mainQueue_(environment.mainQueue),
      clock_(environment.clock),
      now_(std::move(environment.now)) {}

// A pending resume holds the model weakly; it must not wake up for a model
// that is gone.
MenubarTunnelModel::~MenubarTunnelModel() {
  if (resumeTask_) resumeTask_->cancel();
}

VeskStringKey MenubarTunnelModel::titleKey() const {
  if (hold_ && !isOn(state_)) return vesk::titleKey(*hold_);
  if (pausedUntil_ && !isOn(state_)) return VeskStringKey::dt_home_status_paused;
  return vesk::titleKey(state_);
}

void MenubarTunnelModel::setHold(std::optional<MenubarTunnelHold> hold) { observers_.update(hold_, hold, Member::hold); }

platform::Observation MenubarTunnelModel::observeMember(Member member, std::function<void()> onChange) {
  return observers_.observe(member, std::move(onChange));
}

void MenubarTunnelModel::setState(MenubarTunnelState state) { observers_.update(state_, state, Member::state); }
void MenubarTunnelModel::setFailed(bool failed) { observers_.update(failed_, failed, Member::failed); }
void MenubarTunnelModel::setIsBusy(bool isBusy) { observers_.update(isBusy_, isBusy, Member::isBusy); }
void MenubarTunnelModel::setConnectedCity(std::optional<std::string> city) {
  observers_.update(connectedCity_, std::move(city), Member::connectedCity);
}
void MenubarTunnelModel::setPausedUntil(std::optional<Date> pausedUntil) {
  observers_.update(pausedUntil_, pausedUntil, Member::pausedUntil);
}

void MenubarTunnelModel::takeStateFromStatus() { setState(menubarTunnelState(manager_->status())); }

void MenubarTunnelModel::endPause() {
  if (resumeTask_) {
    resumeTask_->cancel();
    resumeTask_.reset();
  }
  setPausedUntil(std::nullopt);
}

platform::Task<void> MenubarTunnelModel::setOn(bool on) { return onMainQueue(shared_from_this(), setOnBody(on)); }

platform::Task<void> MenubarTunnelModel::setOnBody(bool on) {
  if (on && isBusy_) co_return;
  lastStopWasUser_ = !on;
  const std::int64_t generation = ++intentGeneration_;
  endPause();
  // The running attempt notices the new generation at its next check.
  if (isBusy_) co_return;

  setIsBusy(true);
  setFailed(false);
  setHold(std::nullopt);
  if (on) {
    co_await switchOn(generation);
  } else {
    std::exception_ptr error;
    try {
      co_await stopTunnel();
    } catch (...) {
      error = std::current_exception();
    }
    if (error) markFailed(error);
  }
  setIsBusy(false);
}

platform::Task<void> MenubarTunnelModel::switchOn(std::int64_t generation) {
  std::optional<TunnelConfigBlob> blob;
  std::exception_ptr error;
  try {
    platform::Task<std::optional<TunnelConfigBlob>> fetch = configProvider_->currentBlob();
    blob = co_await std::move(fetch);
  } catch (...) {
    error = std::current_exception();
  }
  if (isSuperseded(generation)) {
    co_await stopSuperseded();
    co_return;
  }
  if (error) {
    markFailed(error);
    co_return;
  }
  if (!blob) {
    setState(MenubarTunnelState::signedOut);
    co_return;
  }

  // The writer blocks on the keychain, so it runs off the main queue.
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
    markFailed(error);
    co_return;
  }

  try {
    co_await ensureLoaded();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    markFailed(error);
    co_return;
  }
  if (isSuperseded(generation)) {
    co_await stopSuperseded();
    co_return;
  }

  try {
    platform::Task<bool> save = saveIfChanged(profileOptions(reference));
    co_await std::move(save);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    markFailed(error);
    co_return;
  }
  if (isSuperseded(generation)) {
    co_await stopSuperseded();
    co_return;
  }

  const std::string& city = blob->server.city;
  setConnectedCity(city.empty() ? std::nullopt : std::optional<std::string>(city));
  setState(MenubarTunnelState::connecting);
  try {
    manager_->start();
  } catch (...) {
    markFailed(std::current_exception());
  }
}

platform::Task<void> MenubarTunnelModel::ensureLoaded() {
  if (loaded_) co_return;
  co_await manager_->load();
  loaded_ = true;
}

bool MenubarTunnelModel::isSuperseded(std::int64_t generation) {
  if (generation == intentGeneration_) return false;
  takeStateFromStatus();
  return true;
}

void MenubarTunnelModel::markFailed(const std::exception_ptr& error) {
  setFailed(true);
  setHold(holdOf(error));
  setConnectedCity(std::nullopt);
  takeStateFromStatus();
  loaded_ = false;
  savedOptions_.reset();
}

platform::Task<void> MenubarTunnelModel::stopTunnel() {
  std::exception_ptr disarmError;
  try {
    co_await disarmOnDemand();
  } catch (...) {
    disarmError = std::current_exception();
  }
  if (isOn(state_)) setState(MenubarTunnelState::turningOff);
  setConnectedCity(std::nullopt);
  manager_->stop();
  // The tunnel is stopped regardless; the disarm's failure is told now.
  if (disarmError) std::rethrow_exception(disarmError);
}

platform::Task<void> MenubarTunnelModel::stopSuperseded() {
  std::exception_ptr error;
  try {
    co_await stopTunnel();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) markFailed(error);
}

platform::Task<void> MenubarTunnelModel::disarmOnDemand() {
  co_await ensureLoaded();
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  if (!current || !current->enabled) co_return;

  const TunnelOnDemand disarmed{false, current->rules};
  bool saved = false;
  try {
    platform::Task<void> save = manager_->saveOnDemand(disarmed);
    co_await std::move(save);
    saved = true;
  } catch (...) {
  }
  if (saved) {
    if (savedOptions_) savedOptions_->onDemand = disarmed;
    co_return;
  }

  // One retry on a freshly loaded profile: the first save may have failed
  // on a stale one.
  loaded_ = false;
  co_await ensureLoaded();
  const std::optional<TunnelOnDemand> reloaded = manager_->onDemand();
  if (!reloaded) co_return;
  const TunnelOnDemand disarmedAgain{false, reloaded->rules};
  if (reloaded->enabled) {
    platform::Task<void> save = manager_->saveOnDemand(disarmedAgain);
    co_await std::move(save);
  }
  if (savedOptions_) savedOptions_->onDemand = disarmedAgain;
}

platform::Task<bool> MenubarTunnelModel::saveIfChanged(TunnelProfileOptions options) {
  TunnelProfileOptions comparison = options;
  if (savedOptions_) comparison.onDemand = savedOptions_->onDemand;
  if (!savedOptions_ || *savedOptions_ != comparison) {
    platform::Task<void> save = manager_->save(options);
    co_await std::move(save);
    savedOptions_ = std::move(options);
    co_return true;
  }

  // Everything but the on-demand setting is saved already.
  const TunnelOnDemand current = manager_->onDemand().value_or(savedOptions_->onDemand);
  if (current == options.onDemand) co_return false;
  platform::Task<void> save = manager_->saveOnDemand(options.onDemand);
  co_await std::move(save);
  savedOptions_ = std::move(options);
  co_return true;
}

TunnelProfileOptions MenubarTunnelModel::profileOptions(const platform::Bytes& reference) const {
  TunnelProfileOptions profile = options_();
  profile.configReference = reference;
  if (std::optional<std::vector<TrustedNetworkRules::Rule>> rules = onDemandRules_()) {
    profile.onDemand = TunnelOnDemand{true, std::move(*rules)};
  } else if (const std::optional<TunnelOnDemand> current = manager_->onDemand()) {
    profile.onDemand = TunnelOnDemand{false, current->rules};
  } else {
    profile.onDemand = TunnelOnDemand::off;
  }
  return profile;
}

}  // namespace vesk
