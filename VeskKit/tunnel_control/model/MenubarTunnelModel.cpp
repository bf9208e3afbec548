/*
 * Turns the tunnel on and off and keeps the published members in step with how that ends. setOn()
 * moves to the main queue and runs setOnBody(), which raises the intent generation, takes isBusy_
 * and awaits either switchOn() or stopMarkingFailure(). bringUp() does the work of switching on
 * and reports its end as a value, which switchOn() turns into a state, a failure or a stop.
 * loaded_ and savedOptions_ remember what the manager already has, so a repeated switch-on can
 * skip the load and an unchanged save; markFailed() empties both. Published members have to change
 * through their setters, because observers_ learns of a change nowhere else.
 */
#include "VeskKit/tunnel_control/model/MenubarTunnelModel.hpp"

#include <exception>
#include <utility>

#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/ScopeEnd.hpp"

namespace vesk {

std::optional<MenubarTunnelHold> MenubarTunnelModel::holdOf(const std::exception_ptr& error) {
  try {
    // The type behind an exception_ptr shows only by throwing it again. The pointer must not be
    // null, since rethrowing a null one is undefined; ends of kind gaveUp and noBlob carry a null
    // error and must not come here.
    std::rethrow_exception(error);
  } catch (const MenubarTunnelHoldError& holdError) {
    return holdError.hold;
  } catch (...) {
    // A stored error may be of any type; only a hold error carries a hold.
  }
  return std::nullopt;
}

MenubarTunnelModel::Ending::~Ending() {
  // The state is settled before the busy flag falls, so whoever reacts to isBusy finds the final
  // state.
  if (!completed_) model_.forgetProfile();
  if (release_) (model_.*release_)();
}

std::shared_ptr<MenubarTunnelModel> MenubarTunnelModel::make(std::shared_ptr<TunnelManaging> manager,
                                                             std::shared_ptr<TunnelConfigProviding> configProvider,
                                                             std::shared_ptr<const TunnelConfigWriting> configWriter,
                                                             RulesSource onDemandRules, OptionsSource options,
                                                             Environment environment) {
  // std::make_shared cannot reach the private constructor. The model has to be owned by a
  // shared_ptr, because setOn() calls shared_from_this().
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

// The pending resume and the shown end time go together: a resume left running could turn the
// tunnel back on after a later switch-off.
void MenubarTunnelModel::endPause() {
  if (resumeTask_) {
    resumeTask_->cancel();
    resumeTask_.reset();
  }
  setPausedUntil(std::nullopt);
}

// The body holds only a bare `this`; the shared pointer handed over beside it keeps the model
// alive until the body ends.
platform::Task<void> MenubarTunnelModel::setOn(bool on) { return onMainQueue(shared_from_this(), setOnBody(on)); }

platform::Task<void> MenubarTunnelModel::setOnBody(bool on) {
  // Returns before the generation is raised, so a second switch-on neither overtakes the running
  // attempt nor takes back a recorded switch-off. Say attempt 4 runs and a switch-off raises the
  // generation to 5: a further switch-on is dropped here, and attempt 4 finds 4 != 5 at its next
  // check and stops.
  if (on && isBusy_) co_return;
  lastStopWasUser_ = !on;
  const std::int64_t generation = ++intentGeneration_;
  endPause();
  // The running attempt notices the new generation at its next check.
  if (isBusy_) co_return;

  setIsBusy(true);
  setFailed(false);
  setHold(std::nullopt);
  Ending ending(*this, &MenubarTunnelModel::releaseBusy);
  platform::Task<void> attempt = on ? switchOn(generation) : stopMarkingFailure();
  co_await std::move(attempt);
  // Also reached after a failure that was marked, since both attempts then return normally. A
  // cancellation or a programming error skips it, and the destructor empties the profile cache.
  ending.completed();
}

platform::Task<void> MenubarTunnelModel::switchOn(std::int64_t generation) {
  // Overtaken after the provider, the load or the save: the tunnel is
  // stopped. Nothing is checked between the write and the load.
  auto goOn = [this, generation](BringUpStep after, bool) {
    // An intent recorded during the write is caught by the check after the load, before the
    // profile is saved or the tunnel started.
    return after == BringUpStep::write || !isSuperseded(generation);
  };
  platform::Task<BringUpEnd> bringingUp = bringUp(BringUp{true, goOn});
  const BringUpEnd end = co_await std::move(bringingUp);
  switch (end.kind) {
    case BringUpEnd::Kind::started:
      co_return;
    case BringUpEnd::Kind::noBlob:
      // A missing blob is no failure: failed_ and the hold stay cleared, and the state does not
      // come from the manager's status.
      setState(MenubarTunnelState::signedOut);
      co_return;
    case BringUpEnd::Kind::gaveUp:
      // The switch-off that overtook this attempt returned early because the model was busy, so
      // the disarm and the stop fall to this attempt.
      co_await stopMarkingFailure();
      co_return;
    case BringUpEnd::Kind::failed:
      markFailed(end.error);
      co_return;
  }
}

platform::Task<MenubarTunnelModel::BringUpEnd> MenubarTunnelModel::bringUp(BringUp plan) {
  using Step = BringUpStep;
  using Kind = BringUpEnd::Kind;
  platform::Task<std::optional<TunnelConfigBlob>> fetching = fetchBlob();
  const platform::Caught<std::optional<TunnelConfigBlob>> blob = co_await platform::caught(std::move(fetching));
  // Asked before the error is looked at, so an overtaken attempt whose fetch failed ends as given
  // up and not as failed.
  if (!plan.goOn(Step::fetch, false)) co_return BringUpEnd{Kind::gaveUp, Step::fetch, nullptr};
  if (!blob) co_return BringUpEnd{Kind::failed, Step::fetch, blob.error()};
  if (!*blob) co_return BringUpEnd{Kind::noBlob, Step::fetch, nullptr};
  const TunnelConfigBlob& config = **blob;

  // The writer blocks on the keychain, so it runs off the main queue.
  const std::shared_ptr<const TunnelConfigWriting> writer = configWriter_;
  // The lambda borrows writer and config from this coroutine's frame, so the write must be awaited
  // here and not handed on to outlive it.
  auto write = [&writer, &config] { return writer->save(config); };
  platform::Task<platform::Bytes> writing = platform::background(write);
  const platform::Caught<platform::Bytes> reference = co_await platform::caught(std::move(writing));
  if (!reference) co_return BringUpEnd{Kind::failed, Step::write, reference.error()};
  if (!plan.goOn(Step::write, false)) co_return BringUpEnd{Kind::gaveUp, Step::write, nullptr};

  if (plan.loads) {
    platform::Task<void> loading = ensureLoaded();
    const platform::Caught<void> loaded = co_await platform::caught(std::move(loading));
    if (!loaded) co_return BringUpEnd{Kind::failed, Step::load, loaded.error()};
    if (!plan.goOn(Step::load, false)) co_return BringUpEnd{Kind::gaveUp, Step::load, nullptr};
  }

  // Built only after the load, because profileOptions() may fall back to the on-demand rules the
  // manager holds.
  platform::Task<bool> saving = saveIfChanged(profileOptions(*reference));
  const platform::Caught<bool> saved = co_await platform::caught(std::move(saving));
  if (!saved) co_return BringUpEnd{Kind::failed, Step::save, saved.error()};
  if (!plan.goOn(Step::save, *saved)) co_return BringUpEnd{Kind::gaveUp, Step::save, nullptr};

  // The saved options carry the on-demand setting again, so no redial's
  // clean-up has anything left to re-arm.
  pendingRearm_.reset();
  const std::string& city = config.server.city;
  setConnectedCity(city.empty() ? std::nullopt : std::optional<std::string>(city));
  // Shown before the start is tried. When start() throws during a switch-on, markFailed() clears
  // the city and takes the state back from the manager's status.
  setState(MenubarTunnelState::connecting);
  const platform::Caught<void> started = platform::caught([this] { manager_->start(); });
  if (!started) co_return BringUpEnd{Kind::failed, Step::start, started.error()};
  co_return BringUpEnd{Kind::started, Step::start, nullptr};
}

platform::Task<std::optional<TunnelConfigBlob>> MenubarTunnelModel::fetchBlob() {
  co_return co_await configProvider_->currentBlob();
}

platform::Task<void> MenubarTunnelModel::ensureLoaded() {
  if (loaded_) co_return;
  co_await manager_->load();
  // Set only once the load succeeded; after a failed load the next call tries again.
  loaded_ = true;
}

bool MenubarTunnelModel::isSuperseded(std::int64_t generation) {
  if (generation == intentGeneration_) return false;
  // More than a query: an overtaken attempt also replaces the state it was showing with the
  // manager's.
  takeStateFromStatus();
  return true;
}

void MenubarTunnelModel::markFailed(const std::exception_ptr& error) {
  setFailed(true);
  // An error that carries no hold clears the one shown before.
  setHold(holdOf(error));
  setConnectedCity(std::nullopt);
  forgetProfile();
}

void MenubarTunnelModel::forgetProfile() {
  takeStateFromStatus();
  loaded_ = false;
  savedOptions_.reset();
}

void MenubarTunnelModel::releaseBusy() { setIsBusy(false); }

platform::Task<void> MenubarTunnelModel::stopTunnel() {
  // The tunnel is stopped however the disarm ends, a cancelled one included;
  // the disarm's failure reaches the caller after the stop.
  const platform::ScopeEnd stop([this] {
    // Read when the scope ends, after the disarm. A state that is not on, such as signedOut, is
    // left as it is.
    if (isOn(state_)) setState(MenubarTunnelState::turningOff);
    setConnectedCity(std::nullopt);
    manager_->stop();
  });
  // Comes before the stop, as a profile with on-demand still armed could bring the tunnel straight
  // back up.
  co_await disarmOnDemand();
}

platform::Task<void> MenubarTunnelModel::stopMarkingFailure() {
  platform::Task<void> stopping = stopTunnel();
  const platform::Caught<void> stopped = co_await platform::caught(std::move(stopping));
  if (!stopped) markFailed(stopped.error());
}

platform::Task<void> MenubarTunnelModel::disarmOnDemand() {
  co_await ensureLoaded();
  const std::optional<TunnelOnDemand> current = manager_->onDemand();
  if (!current || !current->enabled) co_return;

  // The rules are kept while disarmed, so profileOptions() can still find them when the app has no
  // preference.
  platform::Task<void> saving = storeOnDemand(TunnelOnDemand{false, current->rules});
  const platform::Caught<void> saved = co_await platform::caught(std::move(saving));
  if (saved) co_return;

  // One retry on a freshly loaded profile: the first save may have failed
  // on a stale one.
  loaded_ = false;
  co_await ensureLoaded();
  const std::optional<TunnelOnDemand> reloaded = manager_->onDemand();
  if (!reloaded) co_return;
  const TunnelOnDemand disarmedAgain{false, reloaded->rules};
  // The reloaded profile may be disarmed already; then only the cached copy is updated. A second
  // failed save is not caught here and reaches the caller of stopTunnel() after the stop.
  if (reloaded->enabled) {
    platform::Task<void> save = manager_->saveOnDemand(disarmedAgain);
    co_await std::move(save);
  }
  if (savedOptions_) savedOptions_->onDemand = disarmedAgain;
}

platform::Task<bool> MenubarTunnelModel::saveIfChanged(TunnelProfileOptions options) {
  TunnelProfileOptions comparison = options;
  // Takes the on-demand part out of the comparison. If only on-demand went from off to armed, the
  // two compare equal and the smaller saveOnDemand() below is enough; a changed configReference
  // makes them differ and saves the whole profile.
  if (savedOptions_) comparison.onDemand = savedOptions_->onDemand;
  if (!savedOptions_ || *savedOptions_ != comparison) {
    platform::Task<void> save = manager_->save(options);
    co_await std::move(save);
    // The cache follows only a save that succeeded, so a failed one is not mistaken for saved next
    // time.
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

platform::Task<void> MenubarTunnelModel::storeOnDemand(TunnelOnDemand onDemand) {
  platform::Task<void> saving = manager_->saveOnDemand(onDemand);
  co_await std::move(saving);
  if (savedOptions_) savedOptions_->onDemand = std::move(onDemand);
}

TunnelProfileOptions MenubarTunnelModel::profileOptions(const platform::Bytes& reference) const {
  TunnelProfileOptions profile = options_();
  // Replaces whatever reference the options closure filled in.
  profile.configReference = reference;
  // An empty list of rules is still a preference and arms on-demand; only an absent list leads to
  // the disarmed branches.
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
