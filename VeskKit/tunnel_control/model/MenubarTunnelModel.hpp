#pragma once

// The state behind the app's tunnel switch. It turns the tunnel on (fetch the
// configuration blob, store it in the keychain, put its reference into the
// VPN profile, save the profile when it changed, start) and off (disarm
// on-demand, stop), follows the manager's status and the provider's
// handshake, pauses and resumes, redials, arms on-demand and installs the
// profile. What the switch shows is published as six observed members.
//
// The model belongs to the main queue: every operation first moves there,
// every member is read there, and no lock guards anything. Operations
// interleave at their awaits; an intent generation, raised by every switch
// operation and by disconnectIfLive(), lets a running attempt notice that it
// was overtaken. A collaborator's error ends the attempt and shows as
// `failed`, with the hold when it is a MenubarTunnelHoldError; no operation
// throws it.
//
// Cancellation is no failure. An operation whose task is cancelled ends at
// the collaborator that gave up (a CancellationError), marks nothing failed,
// shows no hold and throws CancellationError to its caller; what each one
// leaves is said beside it. A programming error a collaborator throws
// (std::logic_error and its kind) passes through the same way.
//
// The model may be let go at any time (the menu bar that shows it may go
// away): the task an operation hands out holds it from the moment it is
// made until it ends, so the operation runs to its end as said beside it
// whether the owner let go before the task started, while it waits for the
// main queue, while a collaborator's call is out or while its answer is
// being applied; the model goes with the last of them. A pending resume
// after a pause holds it only weakly: once nothing else holds the model,
// the resume ends without touching it and no tunnel starts. observe() holds
// it for as long as it follows the status stream, so an owner letting the
// model go cancels that task. The main queue and the clock must outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/foundations/TrustedNetworkRules.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelConfigWriting.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelHold.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelState.hpp"
#include "VeskKit/tunnel_control/profile/TunnelConfigProviding.hpp"
#include "VeskKit/tunnel_control/profile/TunnelManaging.hpp"
#include "VeskKit/tunnel_control/profile/TunnelOnDemandArming.hpp"
#include "VeskKit/tunnel_control/profile/TunnelProfileOptions.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/Date.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Observation.hpp"
#include "platform/core/ResumeOn.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class MenubarTunnelModel : public std::enable_shared_from_this<MenubarTunnelModel> {
 public:
  // The observed members; observers hear only of real changes.
  enum class Member { state, failed, isBusy, connectedCity, hold, pausedUntil };

  struct Environment {
    // The main queue, where the model lives.
    platform::Executor& mainQueue;
    // The continuous clock: it keeps counting while the machine sleeps.
    platform::Clock& clock;
    // The wall clock, for the end of a pause.
    std::function<Date()> now;
  };

  // The app's current on-demand rules; none when the user has no on-demand
  // preference. Called on the main queue each time they are needed.
  using RulesSource = std::function<std::optional<std::vector<TrustedNetworkRules::Rule>>()>;
  // The app's current profile options (kill switch, LAN bypass). Called on
  // the main queue each time they are needed.
  using OptionsSource = std::function<TunnelProfileOptions()>;
  // Asked by a redial or an arming at each point of no return.
  using Proceed = std::function<bool()>;

  // No input or output happens here; the app then runs observe() once.
  static std::shared_ptr<MenubarTunnelModel> make(std::shared_ptr<TunnelManaging> manager,
                                                  std::shared_ptr<TunnelConfigProviding> configProvider,
                                                  std::shared_ptr<const TunnelConfigWriting> configWriter,
                                                  RulesSource onDemandRules, OptionsSource options,
                                                  Environment environment);

  MenubarTunnelModel(const MenubarTunnelModel&) = delete;
  MenubarTunnelModel& operator=(const MenubarTunnelModel&) = delete;
  ~MenubarTunnelModel();

  MenubarTunnelState state() const { return state_; }
  bool failed() const { return failed_; }
  // An on or off operation, or an install, is running.
  bool isBusy() const { return isBusy_; }
  // False after the last intent to turn on, true after the last to turn off.
  bool lastStopWasUser() const { return lastStopWasUser_; }
  const std::optional<std::string>& connectedCity() const { return connectedCity_; }
  const std::optional<MenubarTunnelHold>& hold() const { return hold_; }
  const std::optional<Date>& pausedUntil() const { return pausedUntil_; }

  // The switch's title: the hold's while one is shown and the state is not
  // on, else "dt_home_status_paused" while paused and not on, else the
  // state's.
  VeskStringKey titleKey() const;

  // For a hold the app learns of outside an attempt, or to clear one.
  void setHold(std::optional<MenubarTunnelHold> hold);

  // Called on the main queue each time the handshake watch sees the
  // handshake land.
  const std::function<void()>& onConnected() const { return onConnected_; }
  void setOnConnected(std::function<void()> onConnected) { onConnected_ = std::move(onConnected); }

  // The handshake watch's timings: the failure mark, the poll interval and
  // the drop of a dead tunnel (15 s, 0.5 s, 30 s).
  platform::Clock::Duration handshakeWait() const { return handshakeWait_; }
  void setHandshakeWait(platform::Clock::Duration d) { handshakeWait_ = d; }
  platform::Clock::Duration handshakePoll() const { return handshakePoll_; }
  void setHandshakePoll(platform::Clock::Duration d) { handshakePoll_ = d; }
  platform::Clock::Duration deadTunnelDrop() const { return deadTunnelDrop_; }
  void setDeadTunnelDrop(platform::Clock::Duration d) { deadTunnelDrop_ = d; }

  // Tells `onChange` of every real change of `member` while the handle lives.
  [[nodiscard]] platform::Observation observeMember(Member member, std::function<void()> onChange);

  // Turns the tunnel on or off. A switch-on that finds the model busy
  // returns at once and changes nothing; a switch-off while busy records its
  // intent, which the running attempt honours at its next check.
  // Cancelled: isBusy is cleared, the state follows the manager's status and
  // the profile cache is emptied (the next switch-on loads and saves the
  // whole profile); a switch-off whose disarming was cancelled has stopped
  // the tunnel all the same. A switch-off recorded meanwhile by another call
  // is not carried out by a cancelled switch-on.
  platform::Task<void> setOn(bool on);

  // Follows the manager's status stream until it ends, and watches the
  // handshake on every transition into connected. Run once per model, in a
  // task of its own; cancelling that task ends it at once, a running watch
  // included, without touching any member.
  platform::Task<void> observe();

  // Turns the tunnel off for `seconds` (TunnelPause::duration as a rule)
  // and back on when the time is up on the continuous clock, unless a switch
  // operation, disconnectIfLive(), a landed handshake or a new pause came
  // first. Only while protected and not busy; a length that is not finite,
  // or too long for the clock to count, does nothing.
  // Cancelled: its switch-off ends as a cancelled one does and no pause is
  // recorded. A resume whose switch-on is cancelled ends as a cancelled
  // switch-on does; the pause is over either way.
  platform::Task<void> pause(double seconds);

  // Takes a fully connected tunnel down and brings it up again with a fresh
  // configuration and freshly saved options; on-demand is disarmed
  // meanwhile and re-armed afterwards. `proceed` is asked at each point of
  // no return; `settle` bounds the wait for an earlier redial and for the
  // tunnel to go down. True exactly when the restart was accepted.
  // Its waits for the settle ignore cancellation, so a cancelled redial
  // whose tunnel stays up still fails. Cancelled anywhere else: the redial
  // is over, the state follows the manager's status and the profile cache
  // is emptied; the tunnel stays as far down as the redial took it, and
  // on-demand stays disarmed until the next redial or switch-on re-arms it.
  platform::Task<bool> reapply(Proceed proceed, platform::Clock::Duration settle);
  // The same for any tunnel that is on, connecting ones included.
  platform::Task<bool> reroute(Proceed proceed, platform::Clock::Duration settle);

  // Whether a VPN profile exists. Cancelled: no answer, nothing changes.
  platform::Task<bool> configurationExists();
  // Saves the profile with the options closure's value; shares isBusy with
  // the switch. True when the profile was saved. Cancelled: isBusy is
  // cleared, the state follows the manager's status and the profile cache
  // is emptied.
  platform::Task<bool> installConfiguration();
  // Whether the saved profile's on-demand setting is armed. Cancelled: no
  // answer, nothing changes.
  platform::Task<bool> isOnDemandArmed();
  // Brings the on-demand setting up to date with the app's rules; `proceed`
  // is asked before arming. Never changes state, failed or hold. Cancelled:
  // the setting is left as the manager has it.
  platform::Task<void> applyOnDemand(TunnelOnDemandArming arming, Proceed proceed);
  // Makes sure no tunnel runs: overtakes any running attempt, ends a pause,
  // and stops the tunnel or disarms on-demand. Cancelled: the attempt is
  // overtaken and the pause over all the same; a stop ends as a cancelled
  // switch-off does (the tunnel is stopped), a disarm is left undone.
  platform::Task<void> disconnectIfLive();

 private:
  // Which tunnels a redial accepts.
  enum class RedialLive { reapply, reroute };
  // What a redial waits by between checks.
  static constexpr platform::Clock::Duration redialPoll = std::chrono::milliseconds(100);
  MenubarTunnelModel(std::shared_ptr<TunnelManaging> manager, std::shared_ptr<TunnelConfigProviding> configProvider,
                     std::shared_ptr<const TunnelConfigWriting> configWriter, RulesSource onDemandRules,
                     OptionsSource options, Environment environment);

  // Ends an operation however its body ends: `release`, when given, clears
  // the flag the operation holds; a body that did not come to its end (it
  // was cancelled, or a programming error is on its way out) also leaves
  // the state to the manager's status and empties the profile cache, without
  // marking failure.
  class Ending {
   public:
    explicit Ending(MenubarTunnelModel& model, void (MenubarTunnelModel::*release)() = nullptr)
        : model_(model), release_(release) {}
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    ~Ending();
    // The body came to its end.
    void completed() { completed_ = true; }

   private:
    MenubarTunnelModel& model_;
    void (MenubarTunnelModel::*release_)();
    bool completed_ = false;
  };

  // Runs `body` on the main queue with the model kept alive, and goes back
  // to the caller's executor afterwards, whatever the body threw included.
  template <class T>
  static platform::Task<T> onMainQueue(std::shared_ptr<MenubarTunnelModel> self, platform::Task<T> body);

  platform::Task<void> setOnBody(bool on);
  platform::Task<void> switchOn(std::int64_t generation);

  // The steps of bringing the tunnel up, in their order.
  enum class BringUpStep { fetch, write, load, save, start };
  // How a bring-up ended: the tunnel started, the provider had no blob, the
  // caller's check gave up after `step`, or `step` failed with `error`.
  struct BringUpEnd {
    enum class Kind { started, noBlob, gaveUp, failed };
    Kind kind;
    BringUpStep step;
    std::exception_ptr error;
  };
  // What a switch-on and a redial do differently while bringing the tunnel
  // up.
  struct BringUp {
    // Whether the manager is loaded between the write and the save (a
    // redial loaded it before the stop).
    bool loads;
    // The caller's check after each step but the start, told whether the
    // save saved anything; false gives up there.
    std::function<bool(BringUpStep after, bool saved)> goOn;
  };
  // Fetches the configuration blob, writes it to the keychain, loads the
  // manager, saves the profile options when they changed and starts the
  // tunnel. Errors of the collaborators end it as values; a cancellation
  // passes through.
  platform::Task<BringUpEnd> bringUp(BringUp plan);
  platform::Task<void> observeBody();
  // The previous status for observe(): connected when the handshake landed,
  // else connecting; none when the task was cancelled.
  platform::Task<std::optional<TunnelManagerStatus>> watchHandshake();

  // Shared steps.
  platform::Task<void> ensureLoaded();
  bool isSuperseded(std::int64_t generation);
  void markFailed(const std::exception_ptr& error);
  // The state from the manager's status, and the profile cache emptied so
  // that the next attempt loads afresh and saves the whole profile.
  void forgetProfile();
  void releaseBusy();
  platform::Task<void> stopTunnel();
  // stopTunnel() for a switch-off or an overtaken attempt: its error marks
  // failure.
  platform::Task<void> stopMarkingFailure();
  platform::Task<void> disarmOnDemand();
  // Saves the manager's on-demand setting and keeps the saved options' part
  // in step.
  platform::Task<void> storeOnDemand(TunnelOnDemand onDemand);
  platform::Task<std::optional<TunnelConfigBlob>> fetchBlob();
  platform::Task<bool> saveIfChanged(TunnelProfileOptions options);
  // The options closure's value with `reference` and the on-demand setting
  // built from the rules closure (else the manager's rules, else none).
  TunnelProfileOptions profileOptions(const platform::Bytes& reference) const;
  void endPause();
  void takeStateFromStatus();
  static std::optional<MenubarTunnelHold> holdOf(const std::exception_ptr& error);

  platform::Task<void> pauseBody(double seconds);
  static platform::Task<void> resumeAfterPause(std::weak_ptr<MenubarTunnelModel> weak, platform::Clock* clock,
                                               platform::Clock::Duration length, Date end);
  // Waits, without polling, until isBusy is clear.
  platform::Task<void> untilNotBusy();

  bool isLive(RedialLive live) const;
  platform::Task<bool> redial(RedialLive live, Proceed proceed, platform::Clock::Duration settle);
  platform::Task<bool> performRedial(std::int64_t generation, std::int64_t token, RedialLive live, Proceed proceed,
                                     platform::Clock::Duration settle);
  // What the end of a redial's bring-up leaves; true when it started.
  platform::Task<bool> finishRedial(BringUpEnd end);
  platform::Task<void> rearmOnDemand(std::int64_t generation, std::int64_t token, Proceed proceed);
  // A redial's failure: markFailed() except that the city stays.
  void markRedialFailed(const std::exception_ptr& error);
  // A redial that could not bring a stopped tunnel back: failed, no city,
  // the state from the status; the hold and the profile cache stay.
  void markNotRestarted();
  // Sleeps one redial poll; a cancelled sleep counts as slept.
  platform::Task<void> redialPause();

  platform::Task<bool> configurationExistsBody();
  platform::Task<bool> installConfigurationBody();
  platform::Task<bool> isOnDemandArmedBody();
  platform::Task<void> applyOnDemandBody(TunnelOnDemandArming arming, Proceed proceed);
  platform::Task<void> disconnectIfLiveBody();
  platform::Task<void> installProfile();

  void setState(MenubarTunnelState state);
  void setFailed(bool failed);
  void setIsBusy(bool isBusy);
  void setConnectedCity(std::optional<std::string> city);
  void setPausedUntil(std::optional<Date> pausedUntil);

  MenubarTunnelState state_ = MenubarTunnelState::notProtected;
  bool failed_ = false;
  bool isBusy_ = false;
  bool lastStopWasUser_ = false;
  std::optional<std::string> connectedCity_;
  const std::shared_ptr<TunnelManaging> manager_;
  const OptionsSource options_;
  const std::shared_ptr<TunnelConfigProviding> configProvider_;
  const std::shared_ptr<const TunnelConfigWriting> configWriter_;
  const RulesSource onDemandRules_;
  bool loaded_ = false;
  std::optional<TunnelProfileOptions> savedOptions_;
  std::int64_t intentGeneration_ = 0;
  std::int64_t redialToken_ = 0;
  bool redialing_ = false;
  std::optional<TunnelOnDemand> pendingRearm_;
  std::optional<MenubarTunnelHold> hold_;
  std::function<void()> onConnected_;
  platform::Clock::Duration handshakeWait_ = std::chrono::seconds(15);
  platform::Clock::Duration handshakePoll_ = std::chrono::milliseconds(500);
  platform::Clock::Duration deadTunnelDrop_ = std::chrono::seconds(30);
  std::optional<Date> pausedUntil_;
  std::optional<platform::TaskHandle<>> resumeTask_;

  platform::Executor& mainQueue_;
  platform::Clock& clock_;
  const std::function<Date()> now_;
  platform::ObserverRegistry<Member> observers_;
};

template <class T>
platform::Task<T> MenubarTunnelModel::onMainQueue(std::shared_ptr<MenubarTunnelModel> self, platform::Task<T> body) {
  platform::Executor* const caller = platform::Executor::current();
  co_await platform::ResumeOn(&self->mainQueue_);
  co_return co_await platform::endOn(caller, std::move(body));
}

}  // namespace vesk
