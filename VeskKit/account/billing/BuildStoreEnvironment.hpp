#pragma once

// This build's store environment, fixed by the VESK_STORE_ENVIRONMENT build
// setting: what an app on this platform hands install-channel detection.
//
//   platform::Task<InstallChannel> detection = detectInstallChannel(buildStoreEnvironment);
//   const InstallChannel channel = co_await std::move(detection);

#include <exception>

#include "VeskKit/account/billing/TransactionEnvironment.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

// The build came through no store (the setting is "none").
class NoStoreEnvironment : public std::exception {
 public:
  const char* what() const noexcept override { return "NoStoreEnvironment()"; }
};

// The environment the setting names; throws NoStoreEnvironment for "none".
// Its task holds nothing, so it may be awaited whenever the caller likes.
platform::Task<TransactionEnvironment> buildStoreEnvironment();

}  // namespace vesk
