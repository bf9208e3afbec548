#pragma once

// The pieces a careful engineer writes to decode JSON by hand with simdjson's
// DOM under the kit's rules: the floors the coding layer is measured against.
// A reader collects an object's members in one pass (a repeated key keeping
// its last value), then checks each as the kit does: required or optional,
// null read as absent, strict types (no Bool from a number), integers by
// width and sign with 34.0 read as 34, dates by the kit's RFC 3339 rule. Only
// the failures differ: plain exceptions, not the platform's texts and paths.

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Date.hpp"

namespace vesk::bench::byhand {

namespace dom = simdjson::dom;

// A member as collected: unset when the object has none.
using Member = std::optional<dom::element>;

[[noreturn]] inline void refuse(const char* what) { throw std::runtime_error(what); }

inline dom::element required(const Member& member) {
  if (!member) refuse("missing member");
  return *member;
}

inline bool absent(const Member& member) { return !member || member->is_null(); }

inline dom::object object(dom::element e) {
  dom::object o;
  if (e.get_object().get(o) != simdjson::SUCCESS) refuse("expected an object");
  return o;
}

inline dom::array array(dom::element e) {
  dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) refuse("expected an array");
  return a;
}

inline std::string text(dom::element e) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) refuse("expected a string");
  return std::string(s);
}

inline bool truth(dom::element e) {
  bool b = false;
  if (e.get_bool().get(b) != simdjson::SUCCESS) refuse("expected a bool");
  return b;
}

inline std::int64_t int64(dom::element e) {
  switch (e.type()) {
    case dom::element_type::INT64: return e.get_int64().value_unsafe();
    case dom::element_type::DOUBLE: {
      const double f = e.get_double().value_unsafe();
      if (std::isfinite(f) && std::trunc(f) == f && f >= -0x1p63 && f < 0x1p63) return static_cast<std::int64_t>(f);
      refuse("number does not fit in Int64");
    }
    case dom::element_type::UINT64: refuse("number does not fit in Int64");
    default: refuse("expected a number");
  }
}

inline std::uint64_t uint64(dom::element e) {
  switch (e.type()) {
    case dom::element_type::INT64: {
      const std::int64_t i = e.get_int64().value_unsafe();
      if (i < 0) refuse("number does not fit in UInt64");
      return static_cast<std::uint64_t>(i);
    }
    case dom::element_type::UINT64: return e.get_uint64().value_unsafe();
    case dom::element_type::DOUBLE: {
      const double f = e.get_double().value_unsafe();
      if (std::isfinite(f) && std::trunc(f) == f && f >= 0 && f < 0x1p64) return static_cast<std::uint64_t>(f);
      refuse("number does not fit in UInt64");
    }
    default: refuse("expected a number");
  }
}

inline double number(dom::element e) {
  switch (e.type()) {
    case dom::element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return e.get_double().value_unsafe();
    default: refuse("expected a number");
  }
}

inline Date date(dom::element e) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) refuse("expected a string");
  const std::optional<Date> d = VeskJSON::rfc3339(s);
  if (!d) refuse("expected RFC 3339 date");
  return *d;
}

inline std::vector<std::string> texts(dom::element e) {
  const dom::array items = array(e);
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const dom::element item : items) out.push_back(text(item));
  return out;
}

// Reads `json` with `read(parser, json)` on a parser chosen as the kit
// chooses its own: one kept by the thread for texts up to 256 KiB, so a
// small answer costs no allocation, and one of the text's own for a larger
// one, whose memory (some fifteen bytes per byte of text) goes with it
// rather than staying with the thread for good.
template <class Read>
auto withParser(std::string_view json, Read read) {
  constexpr std::size_t keptUpTo = 256 * 1024;
  if (json.size() <= keptUpTo) {
    thread_local dom::parser kept;
    return read(kept, json);
  }
  dom::parser own;
  return read(own, json);
}

// The optional forms: missing and null are none.
template <class Read>
auto ifPresent(const Member& member, Read read) -> std::optional<decltype(read(*member))> {
  if (absent(member)) return std::nullopt;
  return read(*member);
}

}  // namespace vesk::bench::byhand
