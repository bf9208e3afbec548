#pragma once

// The account's entitlement as the account features compute it from the
// account document. It lives here, below the account layer, because the widget
// snapshot carries it too; the account layer adds its operations as free
// functions next to its own types.

#include <cstdint>

namespace vesk {

enum class PaywallEntitlement : std::uint8_t { unknown, none, subscribed };

}  // namespace vesk
