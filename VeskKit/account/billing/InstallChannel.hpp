#pragma once

// Whether the running app came through the app store. The kit never asks a
// store itself: the app hands detection an operation that reads the store
// environment of its own transaction.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "VeskKit/account/billing/TransactionEnvironment.hpp"
#include "VeskKit/foundations/EnumerationWords.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

// Words "app_store" and "none": rawValue(channel), and
// enumerationFromWord<InstallChannel>(word) for exactly these two.
enum class InstallChannel : std::uint8_t { appStore, none };

template <>
struct EnumerationWords<InstallChannel> {
  static constexpr std::string_view typeName = "InstallChannel";
  static constexpr std::array<std::pair<InstallChannel, std::string_view>, 2> table = {{
      {InstallChannel::appStore, "app_store"},
      {InstallChannel::none, "none"},
  }};
};

// production and sandbox: appStore; xcode: none.
InstallChannel installChannel(TransactionEnvironment environment);

// Awaits `environment` once on the caller's task: the channel of what it
// gives, or none when there is no operation or it fails (the error is
// dropped). What passes through by the kit's one rule (platform::
// passesThrough: a CancellationError, a programming error) propagates. The
// task holds `environment` until it ends; what that captures is the app's
// to keep alive.
platform::Task<InstallChannel> detectInstallChannel(std::function<platform::Task<TransactionEnvironment>()> environment);

}  // namespace vesk
