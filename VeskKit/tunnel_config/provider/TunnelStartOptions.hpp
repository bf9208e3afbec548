#pragma once

// The keys of the options with which a tunnel is started, shared by the app
// and its packet-tunnel provider. The options come as the VPN system hands
// them over: a dictionary of property-list objects, or none at all.

#include <optional>
#include <string_view>

#include "platform/store/PropertyList.hpp"

namespace vesk {

using TunnelStartOptions = platform::PropertyListValue::Dictionary;

// A handshake time budget in seconds; its value form is the provider's and
// the app's to agree on.
namespace TunnelHandshakeBudget {
inline constexpr std::string_view optionKey = "vesk.handshakeBudgetSeconds";
}

// The bulk-check flag: a number read as a truth value.
namespace TunnelBulkCheck {
inline constexpr std::string_view optionKey = "vesk.bulkCheck";

// True when the options hold a number under optionKey that is not zero (a
// truth value counts as the number 1 or 0). No options, no such key, or a
// value of any other kind ("true" as text included) give false.
bool requested(const std::optional<TunnelStartOptions>& options);
}  // namespace TunnelBulkCheck

// A start configuration for the provider; its value form is the provider's
// and the app's to agree on.
namespace TunnelStartConfig {
inline constexpr std::string_view optionKey = "vesk.startConfig";
}

}  // namespace vesk
