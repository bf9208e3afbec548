#include "VeskKit/tunnel_config/keychain/LiveTunnelSecretsWipe.hpp"

#include <exception>
#include <functional>

namespace vesk {

void LiveTunnelSecretsWipe::wipe() const {
  std::exception_ptr first;
  const auto attempt = [&first](const std::function<void()>& deletion) {
    try {
      deletion();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  attempt([this] { keys.deleteItem(); });
  attempt([this] { configuration.deleteItem(); });
  attempt([this] { reality.deleteItem(); });
  if (first) std::rethrow_exception(first);
}

}  // namespace vesk
