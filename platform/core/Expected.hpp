#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace vesk {

// The failure side of an Expected, spelled out at the return site:
// `return vesk::Unexpected{Failure::offline};`.
template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// A value or a failure. Stands in for std::expected, which the sanitizer
// build's compiler cannot read from this standard library.
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : storage_(std::in_place_index<1>, std::move(failure.error)) {}

  bool hasValue() const { return storage_.index() == 0; }
  explicit operator bool() const { return hasValue(); }

  T& value() & { assert(hasValue()); return std::get<0>(storage_); }
  const T& value() const& { assert(hasValue()); return std::get<0>(storage_); }
  T&& value() && { assert(hasValue()); return std::get<0>(std::move(storage_)); }
  const E& error() const { assert(!hasValue()); return std::get<1>(storage_); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  friend bool operator==(const Expected&, const Expected&) = default;

 private:
  std::variant<T, E> storage_;
};

// Success that carries nothing, or a failure: `return {};` for success.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : failure_(std::move(failure.error)) {}

  bool hasValue() const { return !failure_.has_value(); }
  explicit operator bool() const { return hasValue(); }

  const E& error() const { assert(!hasValue()); return *failure_; }

  friend bool operator==(const Expected&, const Expected&) = default;

 private:
  std::optional<E> failure_;
};

}  // namespace vesk
