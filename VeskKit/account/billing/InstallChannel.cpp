#include "VeskKit/account/billing/InstallChannel.hpp"

#include <exception>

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
  try {
    platform::Task<TransactionEnvironment> reading = environment();
    const TransactionEnvironment found = co_await std::move(reading);
    co_return installChannel(found);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception&) {
    co_return InstallChannel::none;
  }
}

}  // namespace vesk
