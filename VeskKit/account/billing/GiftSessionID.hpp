#pragma once

// The check of a web gift checkout's session id before it goes into a path.

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The id unchanged when it is not empty and holds only "A"-"Z", "a"-"z",
// "0"-"9", "_" and "-"; nothing otherwise. A valid id needs no escaping in
// a path.
std::optional<std::string> validatedGiftSessionID(std::string_view sessionID);

}  // namespace vesk
