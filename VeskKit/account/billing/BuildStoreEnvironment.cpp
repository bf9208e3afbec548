#include "VeskKit/account/billing/BuildStoreEnvironment.hpp"

#include <optional>

#include "BuildSettings.hpp"

namespace vesk {

platform::Task<TransactionEnvironment> buildStoreEnvironment() {
  // Configuring refuses every word but "none" and the three environments.
  const std::optional<TransactionEnvironment> environment =
      enumerationFromWord<TransactionEnvironment>(buildSettings::storeEnvironment);
  if (!environment) throw NoStoreEnvironment();
  co_return *environment;
}

}  // namespace vesk
