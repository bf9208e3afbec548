#pragma once

// Why the app's store could not complete a purchase.

#include <cstdint>

namespace vesk {

enum class [[nodiscard]] StorePurchaseFailure : std::uint8_t { productUnavailable, unverified, storeError };

}  // namespace vesk
