// Reads arbitrary bytes as a message between the app and its tunnel
// provider, both as a request and as an answer. A CodecError is the only
// refusal allowed; anything else that escapes, or a message that does not
// survive a write and a second read, is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"
#include "VeskKit/tunnel_config/provider/TunnelIPCRequest.hpp"
#include "VeskKit/tunnel_config/provider/TunnelIPCResponse.hpp"

namespace {

template <class T>
std::optional<T> read(std::string_view bytes) {
  try {
    return vesk::TunnelIPC::decode<T>(bytes);
  } catch (const vesk::TunnelIPC::CodecError& e) {
    if (e.kind() == vesk::TunnelIPC::CodecError::Kind::tooLarge &&
        bytes.size() <= static_cast<std::size_t>(vesk::TunnelIPC::maxMessageBytes)) {
      std::abort();
    }
    return std::nullopt;
  }
}

template <class T>
void roundTrip(std::string_view bytes) {
  const std::optional<T> message = read<T>(bytes);
  if (!message) return;
  const std::string written = vesk::TunnelIPC::encode(*message);
  // Writing may lengthen a message ("/" is written escaped) past the
  // reader's limit; such a message has nothing more to show.
  if (written.size() > static_cast<std::size_t>(vesk::TunnelIPC::maxMessageBytes)) return;
  const std::optional<T> again = read<T>(written);
  if (!again || !(*again == *message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  roundTrip<vesk::TunnelIPCRequest>(bytes);
  roundTrip<vesk::TunnelIPCResponse>(bytes);
  return 0;
}
