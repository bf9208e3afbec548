#pragma once

// Whether the app should turn protection on by itself when the device joins
// a Wi-Fi network the user has not marked as trusted. The decision is a pure
// function of one input; the app keeps a small memory between decisions so
// that a network is auto-protected at most maxAttempts times, not again once
// protected, and not again after the user turned protection off on it, until
// the network changes.
//
// A name is known when it is present and not empty. Names compare as Unicode
// text (canonical equivalence) when both are well-formed UTF-8, byte for
// byte otherwise, without trimming or case folding.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace vesk {

struct WifiAutoConnect {
  WifiAutoConnect() = delete;

  // Auto-connect attempts per network; the third is the last.
  static constexpr std::int64_t maxAttempts = 3;
  // Times the name is read again while readable but not yet known.
  static constexpr std::int64_t maxNameRereads = 3;

  enum class [[nodiscard]] Decision { connect, nothing, readNameAgain };

  struct Memory {
    // The network the memory belongs to; none while no name was known.
    std::optional<std::string> ssid;
    std::int64_t attempts = 0;
    // The network has been protected once.
    bool handled = false;
    // The user turned protection off on it.
    bool userHold = false;

    // Forgets everything when Wi-Fi is down, and starts afresh for another
    // known name; an unknown name keeps the memory. True when something
    // remembered was dropped.
    bool networkChanged(bool wifiUp, const std::optional<std::string>& ssid);
    // Each first moves the memory to a known name it does not hold yet (or
    // to any known name when it holds none), then records.
    void recordAttempt(const std::optional<std::string>& ssid);
    void recordProtected(const std::optional<std::string>& ssid);
    void recordUserStop(const std::optional<std::string>& ssid);

    friend bool operator==(const Memory& a, const Memory& b);
  };

  struct Input {
    // The user's auto-protect setting.
    bool settingOn;
    bool wifiUp;
    // The app may read the network name.
    bool nameReadable;
    // The name as read; none when not (yet) known.
    std::optional<std::string> ssid;
    // How often the name was read again for this change.
    std::int64_t nameRereads;
    std::set<std::string> trustedSsids;
    // The tunnel is on already.
    bool tunnelOn;
    Memory memory;

    friend bool operator==(const Input&, const Input&) = default;
  };

  static Decision decide(const Input& input);
};

}  // namespace vesk
