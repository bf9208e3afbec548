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
#include <cstring>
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
#include <utility>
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

// A scalar of the fast reader's document, as it is held there; `other` for
// an array or an object.
struct Scalar {
  enum class Kind : std::uint8_t { null, boolean, string, number, other };
  Kind kind = Kind::other;
  bool boolean = false;
  std::string_view string;  // a view into the document
  Number number;
};
Scalar scalarAt(DocumentNode node);

// The integer T a number reads as, as the decoder reads it: in range, and a
// zero fraction (34.0) allowed; none when it does not fit.
template <class T>
std::optional<T> fitting(const Number& v) {
  if (v.kind == Number::Kind::unsignedInteger) {
    const auto u = v.unsignedValue;
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
  } else if (v.kind == Number::Kind::signedInteger) {
    const auto i = v.signedValue;
    if (std::in_range<T>(i)) return static_cast<T>(i);
  } else {
    const double f = v.floatingValue;
    if (std::isfinite(f) && std::trunc(f) == f && f >= static_cast<double>(std::numeric_limits<T>::min()) &&
        f < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
      return static_cast<T>(f);
    }
  }
  return std::nullopt;
}

template <class T>
T floating(const Number& v) {
  switch (v.kind) {
    case Number::Kind::unsignedInteger: return static_cast<T>(v.unsignedValue);
    case Number::Kind::signedInteger: return static_cast<T>(v.signedValue);
    case Number::Kind::floating: break;
  }
  return static_cast<T>(v.floatingValue);
}

// The types a keyed decoder reads straight from the document when the value
// is what the type's coding accepts, without making the member's decoder.
template <class T>
inline constexpr bool readsInPlace = std::is_same_v<T, std::string> || std::is_arithmetic_v<T>;

// The text, number or Bool T as its coding would read it from `s`; none
// where the coding must decide, which it then does, failing with its own
// error.
template <class T>
std::optional<T> readInPlace(const Scalar& s) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (s.kind == Scalar::Kind::string) return std::optional<T>(std::in_place, s.string);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (s.kind == Scalar::Kind::boolean) return s.boolean;
  } else if constexpr (std::is_integral_v<T>) {
    if (s.kind == Scalar::Kind::number) return fitting<T>(s.number);
  } else {
    if (s.kind == Scalar::Kind::number) return floating<T>(s.number);
  }
  return std::nullopt;
}

struct DecoderAccess;

template <class Word>
Word loadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether two keys are the same text. Keys are short: compared in place by
// words that may overlap, rather than by a call to memcmp.
inline bool sameKey(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (loadWord<std::uint64_t>(x + at) != loadWord<std::uint64_t>(y + at)) return false;
    }
    return loadWord<std::uint64_t>(x + size - 8) == loadWord<std::uint64_t>(y + size - 8);
  }
  if (size >= 4) {
    return loadWord<std::uint32_t>(x) == loadWord<std::uint32_t>(y) &&
           loadWord<std::uint32_t>(x + size - 4) == loadWord<std::uint32_t>(y + size - 4);
  }
  return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
}
}  // namespace detail

// One value being read, with where it sits in the document. A decoder made by
// decode() reads the document of the fast reader in place; one made from a
// Value reads that Value. Both follow the same rules. A decoder, and every
// decoder made from it, reads the document (or Value) and the options of the
// decoding it belongs to, and is valid only while that decoding runs.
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

  // The path's last steps, copied whole: a copy of fixed size is a few moves.
  struct Steps {
    detail::PathStep at[inlineSteps];
  };

  Decoder() = default;
  // `parent` one step further down, at `node` or `value`.
  Decoder(const Decoder& parent, detail::PathStep step, detail::DocumentNode node, const Value* value);
  // Moves the inline steps into base_, making room for more.
  void spillSteps();

  const Value* value_ = nullptr;  // null when reading the fast reader's document
  detail::DocumentNode node_;
  std::shared_ptr<const CodingPath> base_;  // the path's leading keys, owned
  Steps steps_;
  std::uint8_t stepCount_ = 0;
  // The decoding's options; only a decoder made by the public constructor
  // holds them, the decoders it makes point to them.
  const DecodingOptions* options_ = nullptr;
  std::shared_ptr<const DecodingOptions> ownedOptions_;
  mutable std::shared_ptr<const CodingPath> path_;
  mutable std::shared_ptr<const Value> materialized_;
};

inline Decoder::Decoder(const Decoder& parent, detail::PathStep step, detail::DocumentNode node, const Value* value)
    : value_(value),
      node_(node),
      base_(parent.base_),
      steps_(parent.steps_),
      stepCount_(parent.stepCount_),
      options_(parent.options_) {
  if (stepCount_ == inlineSteps) spillSteps();
  steps_.at[stepCount_++] = step;
}

// An object being read member by member. A repeated key reads as its last
// value. Keys are best read in the order the object usually holds them: an
// object of the fast reader's document of up to 64 members is indexed on the
// first lookup, and each lookup then starts where the last one ended; a
// larger object is searched whole for each key.
class KeyedDecoder {
 public:
  explicit KeyedDecoder(const Decoder& decoder) : decoder_(decoder) {}

  const CodingPath& codingPath() const { return decoder_.codingPath(); }
  const Decoder& decoder() const { return decoder_; }
  bool contains(std::string_view key) const;
  // True when the key is missing or holds null.
  bool isAbsentOrNull(std::string_view key) const;

  // The member's decoder; key-not-found when missing.
  Decoder nested(std::string_view key) const {
    const Member found = find(key);
    if (!found.present) throwKeyNotFound(key);
    return Decoder(decoder_, found.step, found.node, found.value);
  }

  template <class T>
  T decode(std::string_view key) const {
    const Member found = find(key);
    if (!found.present) throwKeyNotFound(key);
    if constexpr (detail::readsInPlace<T>) {
      if (found.value == nullptr) {
        if (std::optional<T> read = detail::readInPlace<T>(detail::scalarAt(found.node))) return std::move(*read);
      }
    }
    return Coding<T>::decode(Decoder(decoder_, found.step, found.node, found.value));
  }

  // Missing and null both read as absent.
  template <class T>
  std::optional<T> decodeIfPresent(std::string_view key) const {
    const Member found = find(key);
    if (!found.present) return std::nullopt;
    if constexpr (detail::readsInPlace<T>) {
      if (found.value == nullptr) {
        const detail::Scalar scalar = detail::scalarAt(found.node);
        if (scalar.kind == detail::Scalar::Kind::null) return std::nullopt;
        if (std::optional<T> read = detail::readInPlace<T>(scalar)) return read;
      }
    }
    const Decoder member(decoder_, found.step, found.node, found.value);
    if (member.isNull()) return std::nullopt;
    return Coding<T>::decode(member);
  }

 private:
  // Where a member's value sits, when the object has the member.
  struct Member {
    bool present = false;
    detail::PathStep step;
    detail::DocumentNode node;
    const Value* value = nullptr;
  };

  // One member of an indexed object: its key, and its value's place in the
  // document counted from the object's.
  struct Slot {
    const char* key;
    std::uint32_t size;
    std::uint32_t offset;
  };
  static constexpr std::size_t indexedMembers = 64;
  static constexpr std::size_t inlineSlots = 16;
  enum class Index : std::uint8_t { unbuilt, built, unindexed };

  Member find(std::string_view key) const {
    if (index_ != Index::built) return findUnindexed(key);
    // Starting where the last lookup ended, so that keys read in the
    // object's order are each found at the first try.
    const Slot* slots = this->slots();
    const std::size_t count = slotCount_;
    std::size_t at = nextSlot_;
    for (std::size_t tried = 0; tried < count; ++tried) {
      const Slot& slot = slots[at];
      if (++at == count) at = 0;
      if (detail::sameKey(std::string_view(slot.key, slot.size), key)) {
        nextSlot_ = static_cast<std::uint8_t>(at);
        const detail::DocumentNode node{decoder_.node_.document, decoder_.node_.index + slot.offset};
        return {true, {slot.key, slot.size, -1}, node, nullptr};
      }
    }
    return {};
  }
  // find() for an object not (yet) indexed, or read from a parsed Value.
  Member findUnindexed(std::string_view key) const;
  void buildIndex() const;
  [[noreturn]] void throwKeyNotFound(std::string_view key) const;
  const Slot* slots() const { return spilled_.empty() ? inline_ : spilled_.data(); }

  Decoder decoder_;
  // Each key once, in the place of its first appearance, with the place of
  // its last value; built on the first lookup.
  mutable Slot inline_[inlineSlots];
  mutable std::vector<Slot> spilled_;
  mutable std::uint8_t slotCount_ = 0;
  mutable std::uint8_t nextSlot_ = 0;
  mutable Index index_ = Index::unbuilt;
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

// The key of the hash that settles an object's repeated keys: random, drawn
// once per process. Tests fix it to build keys that collide under it.
struct KeySeed {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};
// Makes `seed` the process's key from now on; returns the one before it.
KeySeed setKeySeed(KeySeed seed);
// SipHash-1-3 of `key` under `seed`.
std::uint64_t keyHash(std::string_view key, KeySeed seed);
// How many objects so far had their repeated keys settled by sorting,
// because their keys crowded the hash table.
std::size_t sortedSettles();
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
    if (const std::optional<T> fits = detail::fitting<T>(v)) return *fits;
    throw d.dataCorrupted("Parsed JSON number <" + detail::numberText(v) + "> does not fit in " +
                          std::string(detail::integerName<T>()) + ".");
  }
  static Value encode(T v, const Encoder&) { return v; }
};

template <class T>
struct Coding<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T decode(const Decoder& d) {
    return detail::floating<T>(d.decodeNumber(std::is_same_v<T, float> ? "Float" : "Double"));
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
