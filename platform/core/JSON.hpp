#pragma once

// JSON coding with the platform coders' rules, over nlohmann::ordered_json.
//
// A type takes part by specialising `vesk::json::Coding<T>` with
//   static T decode(const Decoder&);
//   static Value encode(const T&, const Encoder&);
// Decoding is strict in the platform's way: members are required unless read
// with decodeIfPresent, a Bool is never read from a number, integers are
// checked for width and sign (34.0 reads as 34), and every failure is a
// DecodingError carrying a kind, the coding path and a description. Writing
// is compact, keeps the order in which members are added, leaves absent
// optionals out, refuses non-finite numbers and writes "/" as "\/".

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Date.hpp"

namespace vesk::platform::json {

using Value = nlohmann::ordered_json;

struct CodingKey {
  std::string stringValue;
  std::optional<int> intValue;

  static CodingKey key(std::string_view name) { return {std::string(name), std::nullopt}; }
  static CodingKey index(int i) { return {"Index " + std::to_string(i), i}; }
  friend bool operator==(const CodingKey&, const CodingKey&) = default;
};
using CodingPath = std::vector<CodingKey>;

// "server.id", "servers.Index 2.city"; empty for the top level.
std::string describe(const CodingPath& path);

enum class DecodingErrorKind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

class DecodingError : public std::runtime_error {
 public:
  DecodingError(DecodingErrorKind kind, CodingPath codingPath, std::string debugDescription);

  DecodingErrorKind kind() const { return kind_; }
  const CodingPath& codingPath() const { return codingPath_; }
  const std::string& debugDescription() const { return debugDescription_; }

 private:
  DecodingErrorKind kind_;
  CodingPath codingPath_;
  std::string debugDescription_;
};

class EncodingError : public std::runtime_error {
 public:
  EncodingError(CodingPath codingPath, std::string debugDescription);
  const CodingPath& codingPath() const { return codingPath_; }

 private:
  CodingPath codingPath_;
};

class Decoder;
class Encoder;

struct DecodingOptions {
  // How a Date is read. Unset: the platform default, a number of seconds
  // since 2001-01-01.
  std::function<Date(const Decoder&)> dateDecoding;
};

struct EncodingOptions {
  // How a Date is written. Unset: the platform default, a number of seconds
  // since 2001-01-01.
  std::function<void(Date, Encoder&)> dateEncoding;
  bool sortedKeys = false;
};

template <class T, class Enable = void>
struct Coding;

class KeyedDecoder;
class ElementCursor;
class MemberCursor;

namespace detail {
// A value inside a document of the fast reader, opaque outside JSON.cpp.
struct DocumentNode {
  const void* document = nullptr;
  std::size_t index = 0;
};

// One step of a coding path, kept as a view into the document (or the
// parsed Value) it names, so that reading a member costs no allocation.
struct PathStep {
  const char* name = nullptr;
  std::uint32_t size = 0;
  std::int32_t index = -1;  // an array position when not negative
};

// A JSON number as the document holds it.
struct Number {
  enum class Kind { unsignedInteger, signedInteger, floating };
  Kind kind = Kind::unsignedInteger;
  std::uint64_t unsignedValue = 0;
  std::int64_t signedValue = 0;
  double floatingValue = 0;
};

struct DecoderAccess;
}  // namespace detail

// One value being read, with where it sits in the document. A decoder made by
// decode() reads the document of the fast reader in place; one made from a
// Value reads that Value. Both follow the same rules.
class Decoder {
 public:
  Decoder(const Value& value, CodingPath path, std::shared_ptr<const DecodingOptions> options);

  // The value as a parsed Value. For a decoder over the fast reader's
  // document it is built on first use and kept as long as this decoder.
  const Value& value() const;
  const CodingPath& codingPath() const;
  const DecodingOptions& options() const { return *options_; }
  bool isNull() const;

  template <class T>
  T decode() const {
    return Coding<T>::decode(*this);
  }

  // The value as an object; a type mismatch otherwise.
  KeyedDecoder keyed() const;

  // The string here; a type mismatch (or value-not-found for null) otherwise.
  std::string decodeString() const;
  // The Bool here, never one read from a number; a type mismatch otherwise.
  bool decodeBool() const;
  // The number here; a type mismatch naming `expectedType` otherwise.
  detail::Number decodeNumber(std::string_view expectedType) const;
  // The elements of the array here; a type mismatch naming `expectedType`
  // otherwise.
  ElementCursor elements(std::string_view expectedType) const;
  // The members of the object here in the order of their first appearance,
  // a repeated key holding its last value; a type mismatch naming
  // `expectedType` otherwise.
  MemberCursor members(std::string_view expectedType) const;

  Decoder child(CodingKey key, const Value& value) const;

  // A type mismatch naming what was found; value-not-found when it is null.
  [[noreturn]] void throwTypeMismatch(std::string_view expectedType) const;
  DecodingError dataCorrupted(std::string description) const;

 private:
  friend struct detail::DecoderAccess;
  friend class KeyedDecoder;
  friend class ElementCursor;
  friend class MemberCursor;
  static constexpr std::size_t inlineSteps = 6;

  Decoder() = default;
  // This decoder one step further down, at `node` or `value`.
  Decoder step(detail::PathStep step, detail::DocumentNode node, const Value* value) const;
  void pushStep(detail::PathStep step);

  const Value* value_ = nullptr;  // null when reading the fast reader's document
  detail::DocumentNode node_;
  std::shared_ptr<const CodingPath> base_;  // the path's leading keys, owned
  detail::PathStep steps_[inlineSteps];
  std::uint8_t stepCount_ = 0;
  std::shared_ptr<const DecodingOptions> options_;
  mutable std::shared_ptr<const CodingPath> path_;
  mutable std::shared_ptr<const Value> materialized_;
};

// An object being read member by member. A repeated key reads as its last
// value.
class KeyedDecoder {
 public:
  explicit KeyedDecoder(Decoder decoder) : decoder_(std::move(decoder)) {}

  const CodingPath& codingPath() const { return decoder_.codingPath(); }
  const Decoder& decoder() const { return decoder_; }
  bool contains(std::string_view key) const;
  // True when the key is missing or holds null.
  bool isAbsentOrNull(std::string_view key) const;

  // The member's decoder; key-not-found when missing.
  Decoder nested(std::string_view key) const;

  template <class T>
  T decode(std::string_view key) const {
    return Coding<T>::decode(nested(key));
  }

  // Missing and null both read as absent.
  template <class T>
  std::optional<T> decodeIfPresent(std::string_view key) const {
    const std::optional<Decoder> member = find(key);
    if (!member || member->isNull()) return std::nullopt;
    return Coding<T>::decode(*member);
  }

 private:
  std::optional<Decoder> find(std::string_view key) const;

  Decoder decoder_;
};

// The elements of an array in order. The decoder next() gives stays valid
// until the following call.
class ElementCursor {
 public:
  std::size_t size() const { return size_; }
  const Decoder* next();

 private:
  friend class Decoder;
  explicit ElementCursor(const Decoder& array);

  Decoder current_;
  const Value* array_ = nullptr;
  detail::DocumentNode position_;
  detail::DocumentNode end_;
  std::size_t size_ = 0;
  std::size_t read_ = 0;
};

// The members of an object, each key once, in the order of its first
// appearance, with its last value. The decoder next() gives stays valid
// until the following call; key() names its member.
class MemberCursor {
 public:
  std::size_t size() const { return members_.size(); }
  const Decoder* next();
  std::string_view key() const { return members_[read_ - 1].key; }

 private:
  friend class Decoder;
  struct Member {
    std::string_view key;
    const Value* value;
    detail::DocumentNode node;
  };
  explicit MemberCursor(const Decoder& object);

  Decoder current_;
  std::vector<Member> members_;
  std::size_t read_ = 0;
};

// Where values are written; carries the options and the coding path.
class Encoder {
 public:
  explicit Encoder(std::shared_ptr<const EncodingOptions> options, CodingPath path = {});

  const EncodingOptions& options() const { return *options_; }
  const CodingPath& codingPath() const { return path_; }
  Encoder child(CodingKey key) const;

  template <class T>
  Value encode(const T& value) const {
    return Coding<T>::encode(value, *this);
  }

  // For custom strategies: the single value this encoder writes.
  void setValue(Value v) { value_ = std::move(v); }
  Value takeValue() { return std::move(value_); }

 private:
  std::shared_ptr<const EncodingOptions> options_;
  CodingPath path_;
  Value value_;
};

// An object being written member by member, in the order of the calls.
class KeyedEncoder {
 public:
  explicit KeyedEncoder(const Encoder& encoder) : encoder_(encoder), object_(Value::object()) {}

  template <class T>
  void encode(std::string_view key, const T& value) {
    object_[std::string(key)] = encoder_.child(CodingKey::key(key)).encode(value);
  }
  template <class T>
  void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
    if (value) encode(key, *value);
  }
  Value take() { return std::move(object_); }

 private:
  const Encoder& encoder_;
  Value object_;
};

// Entry points.

// Parses text and decodes it; invalid JSON is a data-corrupted error. A
// repeated key keeps the place of its first appearance and takes its last
// value. Takes time linear in the text's size, however many members an
// object holds.
Value parse(std::string_view text);

// Parses a stored document that is read member by member, so that damage to
// one member does not lose the others. Ill-formed UTF-8 is repaired to U+FFFD
// first, and a number too large for a double (1e400, -1e400) is kept as an
// out-of-range marker in its place that every decoding refuses with a
// data-corrupted error. Anything else that is not JSON (a document cut
// short, a stray byte between members) fails as a whole, as with parse().
Value parseLenient(std::string_view text);

// True for the marker parseLenient leaves in place of an out-of-range number.
bool isOutOfRangeNumber(const Value& value);

// A type whose text is such a stored document says so in its coding with
//   static constexpr bool readsLeniently = true;
// and decode<T>(text) then parses it with parseLenient.
template <class T>
concept LenientlyRead = requires {
  requires Coding<T>::readsLeniently;
};

template <class T>
T decodeValue(const Value& value, const DecodingOptions& options = {}) {
  const Decoder decoder(value, {}, std::make_shared<const DecodingOptions>(options));
  return Coding<T>::decode(decoder);
}

namespace detail {
// Parses text with the fast reader and hands its top-level decoder to
// `read`. A document that reader cannot hold whole (a number beyond 64-bit
// integers, nesting past its depth) is parsed with parse() instead, so what
// reads is exactly what parse() accepts.
void readDocument(std::string_view text, const DecodingOptions& options, void (*read)(const Decoder&, void*),
                  void* context);
}  // namespace detail

template <class T>
T decode(std::string_view text, const DecodingOptions& options = {}) {
  if constexpr (LenientlyRead<T>) {
    return decodeValue<T>(parseLenient(text), options);
  } else {
    std::optional<T> out;
    detail::readDocument(
        text, options, [](const Decoder& d, void* context) { static_cast<std::optional<T>*>(context)->emplace(Coding<T>::decode(d)); },
        &out);
    return std::move(*out);
  }
}

template <class T>
Value encodeValue(const T& value, const EncodingOptions& options = {}) {
  const Encoder encoder(std::make_shared<const EncodingOptions>(options));
  return Coding<T>::encode(value, encoder);
}

// Compact text as the platform's encoder writes it.
std::string serialize(const Value& value, bool sortedKeys = false);

template <class T>
std::string encode(const T& value, const EncodingOptions& options = {}) {
  return serialize(encodeValue(value, options), options.sortedKeys);
}

// A decoder or encoder object with its settings, as callers hold them.
struct JSONDecoder {
  DecodingOptions options;
  template <class T>
  T decode(std::string_view text) const {
    return json::decode<T>(text, options);
  }
};

struct JSONEncoder {
  EncodingOptions options;
  template <class T>
  std::string encode(const T& value) const {
    return json::encode(value, options);
  }
};

// Built-in codings.

namespace detail {
template <class T>
constexpr std::string_view integerName() {
  if constexpr (std::is_same_v<T, std::int8_t>) return "Int8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "Int16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "Int32";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "UInt8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "UInt16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "UInt32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "UInt64";
  else if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, long>) return "Int64";
  else return "Int";
}
std::string numberText(const Value& value);
std::string numberText(const Number& number);
}  // namespace detail

template <>
struct Coding<bool> {
  static bool decode(const Decoder& d) { return d.decodeBool(); }
  static Value encode(bool v, const Encoder&) { return v; }
};

template <class T>
struct Coding<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T decode(const Decoder& d) {
    const detail::Number v = d.decodeNumber(detail::integerName<T>());
    if (v.kind == detail::Number::Kind::unsignedInteger) {
      const auto u = v.unsignedValue;
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    } else if (v.kind == detail::Number::Kind::signedInteger) {
      const auto i = v.signedValue;
      if (std::in_range<T>(i)) return static_cast<T>(i);
    } else {
      const double f = v.floatingValue;
      // A number written with a zero fraction (34.0) still reads as an integer.
      if (std::isfinite(f) && std::trunc(f) == f && f >= static_cast<double>(std::numeric_limits<T>::min()) &&
          f < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
        return static_cast<T>(f);
      }
    }
    throw d.dataCorrupted("Parsed JSON number <" + detail::numberText(v) + "> does not fit in " +
                          std::string(detail::integerName<T>()) + ".");
  }
  static Value encode(T v, const Encoder&) { return v; }
};

template <class T>
struct Coding<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T decode(const Decoder& d) {
    const detail::Number v = d.decodeNumber(std::is_same_v<T, float> ? "Float" : "Double");
    switch (v.kind) {
      case detail::Number::Kind::unsignedInteger: return static_cast<T>(v.unsignedValue);
      case detail::Number::Kind::signedInteger: return static_cast<T>(v.signedValue);
      case detail::Number::Kind::floating: break;
    }
    return static_cast<T>(v.floatingValue);
  }
  static Value encode(T v, const Encoder& e) {
    if (!std::isfinite(v)) {
      throw EncodingError(e.codingPath(), "Unable to encode " + std::string(std::is_same_v<T, float> ? "Float" : "Double") +
                                              "." + (std::isnan(v) ? "nan" : "infinity") + " directly in JSON.");
    }
    return v;
  }
};

template <>
struct Coding<std::string> {
  static std::string decode(const Decoder& d) { return d.decodeString(); }
  static Value encode(const std::string& v, const Encoder&) { return v; }
};

template <>
struct Coding<Date> {
  static Date decode(const Decoder& d);
  static Value encode(Date v, const Encoder& e);
};

template <class T>
struct Coding<std::optional<T>> {
  static std::optional<T> decode(const Decoder& d) {
    if (d.isNull()) return std::nullopt;
    return Coding<T>::decode(d);
  }
  static Value encode(const std::optional<T>& v, const Encoder& e) {
    return v ? Coding<T>::encode(*v, e) : Value(nullptr);
  }
};

template <class T>
struct Coding<std::vector<T>> {
  static std::vector<T> decode(const Decoder& d) {
    ElementCursor elements = d.elements("Array<Any>");
    std::vector<T> out;
    out.reserve(elements.size());
    while (const Decoder* element = elements.next()) out.push_back(Coding<T>::decode(*element));
    return out;
  }
  static Value encode(const std::vector<T>& v, const Encoder& e) {
    Value out = Value::array();
    int i = 0;
    for (const T& element : v) out.push_back(e.child(CodingKey::index(i++)).encode(element));
    return out;
  }
};

// A set travels as an array, like the platform's.
template <class T>
struct Coding<std::set<T>> {
  static std::set<T> decode(const Decoder& d) {
    const auto items = Coding<std::vector<T>>::decode(d);
    return std::set<T>(items.begin(), items.end());
  }
  static Value encode(const std::set<T>& v, const Encoder& e) {
    return Coding<std::vector<T>>::encode(std::vector<T>(v.begin(), v.end()), e);
  }
};

template <class T>
struct Coding<std::map<std::string, T>> {
  static std::map<std::string, T> decode(const Decoder& d) {
    MemberCursor members = d.members("Dictionary<String, Any>");
    std::map<std::string, T> out;
    while (const Decoder* member = members.next()) {
      out.emplace(std::string(members.key()), Coding<T>::decode(*member));
    }
    return out;
  }
  static Value encode(const std::map<std::string, T>& v, const Encoder& e) {
    Value out = Value::object();
    for (const auto& [key, element] : v) out[key] = e.child(CodingKey::key(key)).encode(element);
    return out;
  }
};

// Reads a string-backed enumeration strictly: a word that names no case is a
// data-corrupted error ("Cannot initialize X from invalid String value w").
template <class E, class FromRaw>
E decodeRawEnum(const Decoder& d, std::string_view typeName, FromRaw fromRaw) {
  const std::string word = d.decodeString();
  if (const std::optional<E> value = fromRaw(word)) return *value;
  throw d.dataCorrupted("Cannot initialize " + std::string(typeName) + " from invalid String value " + word);
}

}  // namespace vesk::platform::json
