#include "VeskKit/tunnel_config/keychain/LiveTunnelSecretsWipe.hpp"

#include <exception>
#include <functional>

namespace vesk {

void LiveTunnelSecretsWipe::wipe() const {
  // Every deletion is tried whatever an earlier one threw, a cancellation
  // included, so that no secret stays behind; the first error is told after.
  std::exception_ptr first;
  const auto attempt = [&first](const std::function<void()>& deletion) {
    try {
      deletion();
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  };
  attempt([this] { keys.deleteItem(); });
  attempt([this] { configuration.deleteItem(); });
  attempt([this] { reality.deleteItem(); });
  if (first) std::rethrow_exception(first);
}

}  // namespace vesk
