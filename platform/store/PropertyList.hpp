#pragma once

// Property lists: the typed values that user defaults and bundle resources
// hold, and their XML and binary file forms (read with libplist).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Date.hpp"

namespace vesk::platform {

class PropertyListValue {
 public:
  using Data = std::vector<std::uint8_t>;
  using Array = std::vector<PropertyListValue>;
  using Dictionary = std::map<std::string, PropertyListValue>;

  PropertyListValue(std::string value) : storage_(std::move(value)) {}
  // A C string (never null) is text. Every other pointer, and nullptr, is
  // refused rather than taken as a bool.
  PropertyListValue(const char* value) : storage_(std::string(value)) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>)
  PropertyListValue(T*) = delete;
  PropertyListValue(std::nullptr_t) = delete;
  PropertyListValue(std::int64_t value) : storage_(value) {}
  PropertyListValue(int value) : storage_(std::int64_t{value}) {}
  PropertyListValue(double value) : storage_(value) {}
  PropertyListValue(bool value) : storage_(value) {}
  PropertyListValue(Data value) : storage_(std::move(value)) {}
  PropertyListValue(Date value) : storage_(value) {}
  PropertyListValue(Array value) : storage_(std::move(value)) {}
  PropertyListValue(Dictionary value) : storage_(std::move(value)) {}

  // The value when it has that type, else null.
  const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
  const double* asReal() const { return std::get_if<double>(&storage_); }
  const bool* asBool() const { return std::get_if<bool>(&storage_); }
  const Data* asData() const { return std::get_if<Data>(&storage_); }
  const Date* asDate() const { return std::get_if<Date>(&storage_); }
  const Array* asArray() const { return std::get_if<Array>(&storage_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }

  friend bool operator==(const PropertyListValue&, const PropertyListValue&) = default;

 private:
  std::variant<std::string, std::int64_t, double, bool, Data, Date, Array, Dictionary> storage_;
};

// Reads an XML or binary property list. Nothing when the bytes are not one,
// or hold a type these values cannot carry (such as a keyed-archive UID), or
// what the writers below refuse (a text or key with a NUL, a date that is not
// finite or lies outside 1933-12-13 to 2069-01-19), or when they pass the
// reader's limits: 16 MiB, values nested more than 512 levels below the root,
// more than 2^20 values (a binary list may refer to one value many times;
// each reference counts), or binary references that come back to a value
// that holds them. Those limits are checked before the bytes reach libplist.
std::optional<PropertyListValue> parsePropertyList(std::string_view bytes);

// The dictionary at the top of a property list: nothing when parsePropertyList
// gives nothing or a value of another type. What bundles and user defaults
// read from their files.
std::optional<PropertyListValue::Dictionary> parsePropertyListDictionary(std::string_view bytes);

// The binary and XML file forms. Dates keep microseconds in the binary form
// and whole seconds in the XML form. Throws std::invalid_argument, rather
// than write something that would read back differently or not at all, for a
// value holding what parsePropertyList refuses.
std::string binaryPropertyList(const PropertyListValue& value);
std::string xmlPropertyList(const PropertyListValue& value);

}  // namespace vesk::platform
