#pragma once

// The strict JSON reader behind country packs and their signature files.
// It reads bytes, accepts the JSON grammar with no extensions and fails with
// one error for every kind of bad input. It never recurses: open containers
// live on an explicit stack of at most 10000 frames, so hostile nesting
// cannot exhaust the call stack, and only the outer eight levels are stored
// (deeper containers are read and checked, then reach their parent empty).
// It holds no shared state and may be called from any thread.

#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/Bytes.hpp"

namespace vesk {

class PackJSON {
 public:
  // Keys in ascending byte order, which for UTF-8 is code-point order.
  using Object = std::map<std::string, PackJSON, std::less<>>;
  using Array = std::vector<PackJSON>;

  // The six kinds in declaration order; `boolean` is the truth value.
  enum class Kind { object, array, string, number, boolean, null };

  // What every failure of parse() throws; it carries nothing.
  struct Invalid : std::exception {
    const char* what() const noexcept override { return "invalid JSON"; }
  };

  // At most this many containers may be open at once.
  static constexpr std::size_t maxOpenContainers = 10000;
  // Containers at this nesting level or shallower (the outermost is level 1)
  // keep their members.
  static constexpr std::size_t keptLevels = 8;

  PackJSON() = default;  // null
  explicit PackJSON(Object value) : value_(std::move(value)) {}
  explicit PackJSON(Array value) : value_(std::move(value)) {}
  explicit PackJSON(std::string value) : value_(std::move(value)) {}
  explicit PackJSON(double value) : value_(value) {}
  explicit PackJSON(bool value) : value_(value) {}
  PackJSON(const char*) = delete;

  // The one JSON value the bytes hold, with blanks around it allowed.
  // Throws Invalid for anything else; no byte past the end is ever read.
  static PackJSON parse(platform::ByteView bytes);

  Kind kind() const { return static_cast<Kind>(value_.index()); }

  // Each accessor gives the value when it is of that kind, else nothing.
  const Object* object() const { return std::get_if<Object>(&value_); }
  const Array* array() const { return std::get_if<Array>(&value_); }
  const std::string* string() const { return std::get_if<std::string>(&value_); }
  std::optional<double> number() const;
  std::optional<bool> boolean() const;
  bool isNull() const { return kind() == Kind::null; }

  // The member under `key` of an object; nothing for a missing key or a
  // value that is not an object.
  const PackJSON* member(std::string_view key) const;

  friend bool operator==(const PackJSON&, const PackJSON&) = default;

 private:
  std::variant<Object, Array, std::string, double, bool, std::monostate> value_{std::monostate{}};
};

}  // namespace vesk
