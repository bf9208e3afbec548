#pragma once

namespace vesk {

// Why deleting the account did not go through. Which answers map to which
// case is the app's choice.
enum class [[nodiscard]] DeleteAccountFailure {
  // The deletion preview failed to load.
  previewUnavailable,
  // The deletion was refused because billing has not stopped.
  billingNotStopped,
  generic,
};

}  // namespace vesk
