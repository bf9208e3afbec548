#pragma once

namespace vesk {

// Where the app is in loading the account document.
enum class AccountLoadState { loading, loaded, failed };

}  // namespace vesk
