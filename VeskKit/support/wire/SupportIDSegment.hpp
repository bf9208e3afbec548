#pragma once

// The characters an id the control plane gives (an announcement's, a
// ticket's) keeps as they are when it is joined into a path as one segment
// by platform::percentEncodedPathSegment: the path characters less ";",
// which some servers read as the start of segment parameters and which would
// hide whatever follows the id ("/read", "/reply"). "/" is escaped by the
// segment encoder whatever the set holds, and "." and ".." are escaped whole.

#include "platform/core/URL.hpp"

namespace vesk {

inline constexpr platform::URLCharacterSet supportIDSegmentCharacters(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!$&'()*+,-.:=@_~");

}  // namespace vesk
