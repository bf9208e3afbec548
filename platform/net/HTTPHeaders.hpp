#pragma once

// The header fields of an HTTP request or response, in the order they were
// added. Names are matched without regard to ASCII letter case, as HTTP
// defines them; each name appears once, keeping the spelling it was first
// given.
//
// Finding a name costs O(log n) comparisons of names whatever the names are
// (up to 8 fields are searched in place; past that an ordered index is
// kept), so adding the n fields of an answer's header section, whose names
// the server chooses, costs O(n log n) comparisons.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::platform {

class HTTPHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HTTPHeaders() = default;
  HTTPHeaders(std::initializer_list<Field> fields);

  // The value of the field with this name, in any letter case; nothing when
  // there is none.
  std::optional<std::string> value(std::string_view name) const;

  // Sets the field, replacing any value it had under any spelling of the
  // name.
  void set(std::string_view name, std::string value);

  // Adds a value to the field: a field that is already there gets ", " and
  // the value appended (how HTTP folds repeated fields into one), a new one
  // is added at the end.
  void add(std::string_view name, std::string_view value);

  // Removes the field under any spelling of the name.
  void remove(std::string_view name);

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

  // True when both hold the same names (in any letter case) with the same
  // values, in any order.
  friend bool operator==(const HTTPHeaders& a, const HTTPHeaders& b);

 private:
  // Orders names as their ASCII-lower-cased bytes.
  struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

  // The position of the field with this name, or fields_.size().
  std::size_t find(std::string_view name) const;
  void append(std::string_view name, std::string value);
  void reindex();

  std::vector<Field> fields_;
  // Each name's position in fields_, kept once there are more fields than
  // a search in place serves well; empty before.
  std::map<std::string, std::size_t, NameLess> index_;
};

// True when the two header names are equal ignoring ASCII letter case.
bool headerNamesEqual(std::string_view a, std::string_view b);

}  // namespace vesk::platform
