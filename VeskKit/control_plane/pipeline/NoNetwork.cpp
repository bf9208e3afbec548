#include "VeskKit/control_plane/pipeline/NoNetwork.hpp"

#include "platform/net/HTTPTransportError.hpp"

namespace vesk {

bool NoNetwork::isOffline(const std::exception& error) {
  const auto* transportError = dynamic_cast<const platform::HTTPTransportError*>(&error);
  return transportError != nullptr && transportError->kind() == platform::HTTPTransportError::Kind::offline;
}

bool NoNetwork::isOffline(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return isOffline(caught);
  } catch (...) {
    // A stored error may be of any type; only a transport error says offline.
    return false;
  }
}

}  // namespace vesk
