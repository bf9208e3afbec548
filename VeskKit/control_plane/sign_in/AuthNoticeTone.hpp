#pragma once

// How the sign-in screen shows its notice line.

namespace vesk {

enum class AuthNoticeTone { status, error, success };

}  // namespace vesk
