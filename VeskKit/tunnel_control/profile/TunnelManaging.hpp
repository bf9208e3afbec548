#pragma once

// The app's tunnel manager: the platform's VPN manager and its saved VPN
// profile, as the menu-bar model drives them. The system has no VPN manager
// of its own, so only the app implements this.
//
// Every operation is called on the main queue. load(), save(), start() and
// saveOnDemand() may throw; a MenubarTunnelHoldError among their errors
// tells the model that a system prompt waits for the user. Each operation is
// used as if the profile were loaded; the model loads it first.
//
// The caller holds the manager until every task it handed out has ended (the
// model holds it for its whole life, and every operation holds the model),
// so an implementation may count on itself while its tasks run.

#include <optional>

#include "VeskKit/foundations/TunnelState.hpp"
#include "VeskKit/tunnel_control/profile/TunnelManagerStatus.hpp"
#include "VeskKit/tunnel_control/profile/TunnelOnDemand.hpp"
#include "VeskKit/tunnel_control/profile/TunnelProfileOptions.hpp"
#include "platform/core/AsyncStream.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class TunnelManaging {
 public:
  TunnelManaging() = default;
  TunnelManaging(const TunnelManaging&) = delete;
  TunnelManaging& operator=(const TunnelManaging&) = delete;
  virtual ~TunnelManaging() = default;

  // Loads the saved VPN profile.
  virtual platform::Task<void> load() = 0;
  // Saves the whole profile with these options.
  virtual platform::Task<void> save(TunnelProfileOptions options) = 0;
  // Starts the tunnel with no start options; returning means only that the
  // start was accepted.
  virtual void start() = 0;
  virtual void stop() = 0;
  // The current status; invalid when no profile exists.
  virtual TunnelManagerStatus status() const = 0;
  // A new stream per call, delivering each status change in order; it ends
  // when the manager stops reporting.
  virtual platform::AsyncStream<TunnelManagerStatus> statusUpdates() = 0;

  // The saved profile's on-demand setting; none when the manager knows none
  // (the default).
  virtual std::optional<TunnelOnDemand> onDemand() const { return std::nullopt; }
  // Saves only the on-demand setting of the existing profile. The default
  // does nothing.
  virtual platform::Task<void> saveOnDemand(TunnelOnDemand onDemand);
  // The running tunnel provider's connection state; none when it gives no
  // answer (the default), a failed query included. Throws only what passes
  // through (platform::passesThrough): a CancellationError when its task is
  // cancelled, and programming errors.
  virtual platform::Task<std::optional<TunnelState>> providerState();
};

}  // namespace vesk
