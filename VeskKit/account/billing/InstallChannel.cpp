#include "VeskKit/account/billing/InstallChannel.hpp"

#include <exception>

#include "platform/core/Caught.hpp"

namespace vesk {

InstallChannel installChannel(TransactionEnvironment environment) {
  switch (environment) {
    case TransactionEnvironment::production:
    case TransactionEnvironment::sandbox: return InstallChannel::appStore;
    case TransactionEnvironment::xcode: return InstallChannel::none;
  }
  __builtin_unreachable();
}

platform::Task<InstallChannel> detectInstallChannel(
    std::function<platform::Task<TransactionEnvironment>()> environment) {
  if (!environment) co_return InstallChannel::none;
  const platform::Caught<TransactionEnvironment> found = co_await platform::caughtStarting(environment);
  co_return found ? installChannel(*found) : InstallChannel::none;
}

}  // namespace vesk
