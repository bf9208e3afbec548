/*
 * Carries the handshake signal between processes: post() raises it on the notify centre, and in a
 * process that has called startBridging() an observer re-posts it as landed() for in-process
 * listeners.
 */
#include "VeskKit/tunnel_config/provider/TunnelHandshakeSignal.hpp"

#include <mutex>
#include <string>

#include "platform/core/Notify.hpp"

namespace vesk::TunnelHandshakeSignal {

const platform::NotificationName& landed() {
  static const platform::NotificationName name{std::string(darwinName)};
  return name;
}

void post() {
  platform::NotifyCenter::shared().post(darwinName);
}

void startBridging() {
  static std::once_flag once;
  // A second observer would make listeners hear each signal twice.
  std::call_once(once, [] {
    // The bridge lives as long as the process: its handle is never released.
    static platform::Observation* const bridge =
        new platform::Observation(platform::NotifyCenter::shared().addObserver(std::string(darwinName), [] {
          platform::NotificationCenter::defaultCenter().post(landed());
        }));
    (void)bridge;
  });
}

}  // namespace vesk::TunnelHandshakeSignal
