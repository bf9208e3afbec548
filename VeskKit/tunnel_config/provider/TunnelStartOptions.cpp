#include "VeskKit/tunnel_config/provider/TunnelStartOptions.hpp"

#include <cstdint>
#include <string>

namespace vesk::TunnelBulkCheck {

bool requested(const std::optional<TunnelStartOptions>& options) {
  if (!options) return false;
  const auto found = options->find(std::string(optionKey));
  if (found == options->end()) return false;
  const platform::PropertyListValue& value = found->second;
  if (const bool* flag = value.asBool()) return *flag;
  if (const std::int64_t* integer = value.asInteger()) return *integer != 0;
  if (const double* real = value.asReal()) return *real != 0;
  return false;
}

}  // namespace vesk::TunnelBulkCheck
