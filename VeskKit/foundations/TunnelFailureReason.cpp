/*
 * Decides whether a reason's text would show on screen, and compares, hashes and codes reasons.
 * Equality and hash both work on the canonical form of the text, so reasons that compare equal
 * share a hash bucket. The visibility test stops at the first scalar that shows.
 */
#include "VeskKit/foundations/TunnelFailureReason.hpp"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/core/Text.hpp"

namespace vesk {

namespace {

bool isInvisibleScalar(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    return true;
  }
  // Categories outside this list count as visible, among them spacing combining marks and
  // private-use characters.
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool rendersAsVisibleText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // U8_NEXT indexes with int32_t, so the length is capped; bytes past INT32_MAX are not examined.
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return true;  // shown as U+FFFD
    if (!isInvisibleScalar(c)) return true;
  }
  // Empty text gets here without entering the loop and so counts as invisible.
  return false;
}

bool TunnelFailureReason::isKnown() const {
  // Goes through the canonical operator== below, not a byte comparison.
  return std::find(known.begin(), known.end(), *this) != known.end();
}

bool TunnelFailureReason::rendersAsVisibleText() const {
  return vesk::rendersAsVisibleText(rawValue);
}

bool operator==(const TunnelFailureReason& a, const TunnelFailureReason& b) {
  return platform::text::canonicallyEqual(a.rawValue, b.rawValue);
}

}  // namespace vesk

std::size_t std::hash<vesk::TunnelFailureReason>::operator()(const vesk::TunnelFailureReason& reason) const {
  return vesk::platform::text::canonicalHash(reason.rawValue);
}

namespace vesk::platform::json {

TunnelFailureReason Coding<TunnelFailureReason>::decode(const Decoder& d) {
  return TunnelFailureReason(d.decodeString());
}

Value Coding<TunnelFailureReason>::encode(const TunnelFailureReason& reason, const Encoder&) {
  return reason.rawValue;
}

}  // namespace vesk::platform::json
