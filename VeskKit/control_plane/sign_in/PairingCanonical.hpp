#pragma once

// The bytes the control plane signs in a pairing answer: each field as its
// UTF-8 byte count (an unsigned 32-bit big-endian number) followed by its
// UTF-8 bytes, fields one after another with nothing between them and
// nothing after the last. The count frames each field, so no two lists of
// fields give the same bytes.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/net/Bytes.hpp"

namespace vesk::PairingCanonical {

// The longest field that can be framed.
inline constexpr std::size_t maxFieldSize = 0xFFFFFFFFu;

// The framed fields, in order. Throws std::length_error for a field longer
// than maxFieldSize.
platform::Bytes bytes(const std::vector<std::string_view>& fields);

// The same bytes, the fields given as separate arguments.
template <class... Fields>
  requires(std::convertible_to<const Fields&, std::string_view> && ...)
platform::Bytes bytes(const Fields&... fields) {
  return bytes(std::vector<std::string_view>{std::string_view(fields)...});
}

}  // namespace vesk::PairingCanonical
