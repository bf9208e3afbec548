#pragma once

// What becomes of a store transaction once its purchase is reported:
// finished now, or left unfinished so the store delivers it again.

#include <cstdint>

namespace vesk {

enum class TransactionDisposition : std::uint8_t { finish, keepPending };

}  // namespace vesk
