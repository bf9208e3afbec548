#pragma once

// The signal the packet-tunnel provider raises when a handshake has landed,
// and the bridge that re-posts it inside the app as an ordinary in-process
// notification. The signal carries nothing: a delivery means only that a
// handshake has landed, and a post made before a process started bridging is
// never seen there.

#include <string_view>

#include "platform/core/NotificationCenter.hpp"

namespace vesk::TunnelHandshakeSignal {

// The name of the signal between processes.
inline constexpr std::string_view darwinName = "app.vesk.tunnel.handshake-landed";

// The in-process notification of the same name, made on first use.
const platform::NotificationName& landed();

// Raises the signal for every bridging process of the user. Never blocks;
// callable from any thread. Called by the provider.
void post();

// Starts re-posting the signal as `landed()` on the default notification
// centre, synchronously on the thread that receives it. Installed at most
// once per process however many threads call it; never removed. Called by
// the app.
void startBridging();

}  // namespace vesk::TunnelHandshakeSignal
