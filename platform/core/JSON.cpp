#include "platform/core/JSON.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/random.h>

#include <fmt/format.h>
#include <simdjson.h>

#include "platform/core/Text.hpp"

namespace vesk::platform::json {

std::string describe(const CodingPath& path) {
  std::string out;
  for (const CodingKey& key : path) {
    if (!out.empty()) out += '.';
    out += key.stringValue;
  }
  return out;
}

DecodingError::DecodingError(DecodingErrorKind kind, CodingPath codingPath, std::string debugDescription)
    : std::runtime_error(debugDescription),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

EncodingError::EncodingError(CodingPath codingPath, std::string debugDescription)
    : std::runtime_error(std::move(debugDescription)), codingPath_(std::move(codingPath)) {}

namespace {

// The process's seed for keyHash, drawn on first use.
struct SeedCell {
  SeedCell() {
    std::uint64_t words[2] = {};
    if (getrandom(words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
      std::random_device device;
      for (std::uint64_t& word : words) word = std::uint64_t{device()} << 32 | device();
    }
    k0.store(words[0], std::memory_order_relaxed);
    k1.store(words[1], std::memory_order_relaxed);
  }
  std::atomic<std::uint64_t> k0;
  std::atomic<std::uint64_t> k1;
};

SeedCell& seedCell() {
  static SeedCell cell;
  return cell;
}

detail::KeySeed currentKeySeed() {
  const SeedCell& cell = seedCell();
  return {cell.k0.load(std::memory_order_relaxed), cell.k1.load(std::memory_order_relaxed)};
}

std::atomic<std::size_t> sortedSettleCount{0};

}  // namespace

namespace detail {

KeySeed setKeySeed(KeySeed seed) {
  SeedCell& cell = seedCell();
  return {cell.k0.exchange(seed.k0, std::memory_order_relaxed), cell.k1.exchange(seed.k1, std::memory_order_relaxed)};
}

std::uint64_t keyHash(std::string_view key, KeySeed seed) {
  std::uint64_t v0 = seed.k0 ^ 0x736f6d6570736575u;
  std::uint64_t v1 = seed.k1 ^ 0x646f72616e646f6du;
  std::uint64_t v2 = seed.k0 ^ 0x6c7967656e657261u;
  std::uint64_t v3 = seed.k1 ^ 0x7465646279746573u;
  const auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  };
  const auto compress = [&](std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  };
  const std::size_t size = key.size();
  const char* at = key.data();
  for (const char* end = at + size / 8 * 8; at != end; at += 8) compress(loadWord<std::uint64_t>(at));
  std::uint64_t last = static_cast<std::uint64_t>(size) << 56;
  for (std::size_t i = size % 8; i-- > 0;) last |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  compress(last);
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::size_t sortedSettles() { return sortedSettleCount.load(std::memory_order_relaxed); }

}  // namespace detail

namespace {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) == sizeof(detail::DocumentNode) && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::array::iterator) == sizeof(detail::DocumentNode) &&
              std::is_trivially_copyable_v<dom::array::iterator>);

dom::element elementOf(detail::DocumentNode node) { return std::bit_cast<dom::element>(node); }
detail::DocumentNode nodeOf(dom::element element) { return std::bit_cast<detail::DocumentNode>(element); }

detail::PathStep keyStep(std::string_view key) {
  return {key.data(), static_cast<std::uint32_t>(key.size()), -1};
}

std::string_view foundKind(const Value& v) {
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "a bool";
  if (v.is_number()) return "a number";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "a dictionary";
  return "null";
}

std::string_view foundKind(dom::element_type type) {
  switch (type) {
    case dom::element_type::STRING: return "a string";
    case dom::element_type::BOOL: return "a bool";
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE: return "a number";
    case dom::element_type::ARRAY: return "an array";
    case dom::element_type::OBJECT: return "a dictionary";
    case dom::element_type::NULL_VALUE: break;
  }
  return "null";
}

// An object's members as they are read, before repeated keys are settled.
using Members = std::vector<std::pair<std::string, Value>>;

// firstAppearances by sorting the members' indexes by key and, among equal
// keys, by index: O(n log n) key comparisons, whatever the keys.
template <class KeyOf>
std::vector<std::uint32_t> firstAppearancesBySorting(std::size_t count, KeyOf keyOf) {
  sortedSettleCount.fetch_add(1, std::memory_order_relaxed);
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [&keyOf](std::uint32_t a, std::uint32_t b) {
    const int compared = keyOf(a).compare(keyOf(b));
    return compared < 0 || (compared == 0 && a < b);
  });
  std::vector<std::uint32_t> first(count);
  for (std::size_t i = 0, run = 0; i < count; ++i) {
    if (!detail::sameKey(keyOf(order[run]), keyOf(order[i]))) run = i;
    first[order[i]] = order[run];
  }
  return first;
}

// Where member i's key first appears among an object's `count` members
// (keyOf(i) is member i's key), for each member. Keys are looked up in a
// table by a hash keyed with the process's random seed, so no sender can know
// which keys collide; should they crowd the table all the same (a sender who
// learnt the seed, or an unlucky draw), the table is given up and the members
// sorted by key instead. Either way it takes O(n log n) at most for n members,
// where probing a crowded table would take n²/2 probes: minutes of work for a
// few megabytes of chosen keys.
template <class KeyOf>
std::vector<std::uint32_t> firstAppearances(std::size_t count, KeyOf keyOf) {
  std::vector<std::uint32_t> first(count);
  // Open addressing over the members' indexes, at most half full: spread
  // keys take a probe or two each, so many more than that means collisions.
  constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();
  const std::size_t mask = std::bit_ceil(2 * count) - 1;
  std::vector<std::uint32_t> table(mask + 1, empty);
  const detail::KeySeed seed = currentKeySeed();
  std::size_t probesLeft = 4 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = keyOf(i);
    std::size_t at = detail::keyHash(key, seed) & mask;
    while (table[at] != empty && !detail::sameKey(keyOf(table[at]), key)) {
      if (probesLeft-- == 0) return firstAppearancesBySorting(count, keyOf);
      at = (at + 1) & mask;
    }
    if (table[at] == empty) table[at] = static_cast<std::uint32_t>(i);
    first[i] = table[at];
  }
  return first;
}

// Settles the repeated keys of an object's `count` members as parse() has
// always built an object: each key once, in the place of its first
// appearance, with the value of its last. The members are visited in order:
// `keyOf(i)` is member i's key, and `keep(i, place, isNew)` keeps member i at
// `place` among those kept so far, either as a new key (`place` is then the
// number kept before it) or as a later value for the key kept there; keyOf
// must then give a kept key at its new place. Returns the number kept. A few
// members are compared directly with those kept; more have their places found
// first, before keep moves any of them.
template <class KeyOf, class Keep>
std::size_t settleRepeatedKeys(std::size_t count, KeyOf keyOf, Keep keep) {
  std::size_t kept = 0;
  const auto settle = [&](std::size_t i, std::size_t place) {
    const bool isNew = place == kept;
    keep(i, place, isNew);
    if (isNew) ++kept;
  };
  constexpr std::size_t directLimit = 16;
  if (count <= directLimit) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view key = keyOf(i);
      std::size_t place = 0;
      while (place < kept && !detail::sameKey(keyOf(place), key)) ++place;
      settle(i, place);
    }
    return kept;
  }
  std::vector<std::uint32_t> at = firstAppearances(count, keyOf);
  for (std::size_t i = 0; i < count; ++i) {
    // A first appearance takes the next place, a later one its first's.
    at[i] = at[i] == i ? static_cast<std::uint32_t>(kept) : at[at[i]];
    settle(i, at[i]);
  }
  return kept;
}

// The object of `members`, its repeated keys settled.
Value objectOf(Members members) {
  const std::size_t kept = settleRepeatedKeys(
      members.size(), [&members](std::size_t i) { return std::string_view(members[i].first); },
      [&members](std::size_t i, std::size_t place, bool isNew) {
        if (!isNew) {
          members[place].second = std::move(members[i].second);
        } else if (place != i) {
          members[place] = std::move(members[i]);
        }
      });
  Value out = Value::object();
  auto& object = out.get_ref<Value::object_t&>();
  // Reserved whole: the object's elements hold a constant key, so growing
  // it would copy every value built so far instead of moving it.
  object.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) object.emplace_back(std::move(members[i].first), std::move(members[i].second));
  return out;
}

// The subtree as parse() would have built it: non-negative integers unsigned,
// a repeated key holding its last value in its first place.
Value toValue(dom::element element) {
  switch (element.type()) {
    case dom::element_type::ARRAY: {
      Value out = Value::array();
      const dom::array items = element.get_array().value_unsafe();
      for (const dom::element item : items) out.push_back(toValue(item));
      return out;
    }
    case dom::element_type::OBJECT: {
      Members members;
      const dom::object fields = element.get_object().value_unsafe();
      members.reserve(fields.size());
      for (const dom::key_value_pair field : fields) members.emplace_back(std::string(field.key), toValue(field.value));
      return objectOf(std::move(members));
    }
    case dom::element_type::INT64: {
      const std::int64_t i = element.get_int64().value_unsafe();
      return i >= 0 ? Value(static_cast<std::uint64_t>(i)) : Value(i);
    }
    case dom::element_type::UINT64: return Value(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return Value(element.get_double().value_unsafe());
    case dom::element_type::STRING: return Value(std::string(element.get_string().value_unsafe()));
    case dom::element_type::BOOL: return Value(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE: break;
  }
  return Value(nullptr);
}

[[noreturn]] void throwNotJSON() {
  throw DecodingError(DecodingErrorKind::dataCorrupted, {}, "The given data was not valid JSON.");
}

}  // namespace

namespace detail {
struct DecoderAccess {
  // The top-level decoder of a document read with `options`, which outlive it.
  static Decoder root(dom::element element, const DecodingOptions& options) {
    Decoder d;
    d.node_ = nodeOf(element);
    d.options_ = &options;
    return d;
  }
  static Decoder root(const Value& value, const DecodingOptions& options) {
    Decoder d;
    d.value_ = &value;
    d.options_ = &options;
    return d;
  }
};
}  // namespace detail

Decoder::Decoder(const Value& value, CodingPath path, std::shared_ptr<const DecodingOptions> options)
    : value_(&value),
      base_(path.empty() ? nullptr : std::make_shared<const CodingPath>(std::move(path))),
      options_(options.get()),
      ownedOptions_(std::move(options)) {}

const Value& Decoder::value() const {
  if (value_ != nullptr) return *value_;
  if (!materialized_) materialized_ = std::make_shared<const Value>(toValue(elementOf(node_)));
  return *materialized_;
}

const CodingPath& Decoder::codingPath() const {
  static const CodingPath top;
  if (path_) return *path_;
  if (!base_ && stepCount_ == 0) return top;
  CodingPath path = base_ ? *base_ : CodingPath{};
  for (std::size_t i = 0; i < stepCount_; ++i) {
    const detail::PathStep& step = steps_.at[i];
    path.push_back(step.index >= 0 ? CodingKey::index(step.index)
                                   : CodingKey::key(std::string_view(step.name, step.size)));
  }
  path_ = std::make_shared<const CodingPath>(std::move(path));
  return *path_;
}

bool Decoder::isNull() const {
  return value_ != nullptr ? value_->is_null() : elementOf(node_).is_null();
}

void Decoder::spillSteps() {
  base_ = std::make_shared<const CodingPath>(codingPath());
  stepCount_ = 0;
  path_.reset();
}

KeyedDecoder Decoder::keyed() const {
  const bool isObject =
      value_ != nullptr ? value_->is_object() : elementOf(node_).type() == dom::element_type::OBJECT;
  if (!isObject) throwTypeMismatch("Dictionary<String, Any>");
  return KeyedDecoder(*this);
}

std::string Decoder::decodeString() const {
  if (value_ != nullptr) {
    if (!value_->is_string()) throwTypeMismatch("String");
    return value_->get<std::string>();
  }
  const dom::element element = elementOf(node_);
  if (element.type() != dom::element_type::STRING) throwTypeMismatch("String");
  return std::string(element.get_string().value_unsafe());
}

bool Decoder::decodeBool() const {
  if (value_ != nullptr) {
    if (!value_->is_boolean()) throwTypeMismatch("Bool");
    return value_->get<bool>();
  }
  const dom::element element = elementOf(node_);
  if (element.type() != dom::element_type::BOOL) throwTypeMismatch("Bool");
  return element.get_bool().value_unsafe();
}

detail::Number Decoder::decodeNumber(std::string_view expectedType) const {
  detail::Number n;
  if (value_ != nullptr) {
    if (!value_->is_number()) throwTypeMismatch(expectedType);
    if (value_->is_number_unsigned()) {
      n.unsignedValue = value_->get<std::uint64_t>();
    } else if (value_->is_number_integer()) {
      n.kind = detail::Number::Kind::signedInteger;
      n.signedValue = value_->get<std::int64_t>();
    } else {
      n.kind = detail::Number::Kind::floating;
      n.floatingValue = value_->get<double>();
    }
    return n;
  }
  const detail::Scalar scalar = detail::scalarAt(node_);
  if (scalar.kind != detail::Scalar::Kind::number) throwTypeMismatch(expectedType);
  return scalar.number;
}

namespace detail {
Scalar scalarAt(DocumentNode node) {
  Scalar s;
  const dom::element element = elementOf(node);
  switch (element.type()) {
    case dom::element_type::STRING:
      s.kind = Scalar::Kind::string;
      s.string = element.get_string().value_unsafe();
      break;
    case dom::element_type::BOOL:
      s.kind = Scalar::Kind::boolean;
      s.boolean = element.get_bool().value_unsafe();
      break;
    case dom::element_type::INT64: {
      // Non-negative integers are unsigned, as parse() builds them.
      s.kind = Scalar::Kind::number;
      const std::int64_t i = element.get_int64().value_unsafe();
      if (i >= 0) {
        s.number.unsignedValue = static_cast<std::uint64_t>(i);
      } else {
        s.number.kind = Number::Kind::signedInteger;
        s.number.signedValue = i;
      }
      break;
    }
    case dom::element_type::UINT64:
      s.kind = Scalar::Kind::number;
      s.number.unsignedValue = element.get_uint64().value_unsafe();
      break;
    case dom::element_type::DOUBLE:
      s.kind = Scalar::Kind::number;
      s.number.kind = Number::Kind::floating;
      s.number.floatingValue = element.get_double().value_unsafe();
      break;
    case dom::element_type::NULL_VALUE: s.kind = Scalar::Kind::null; break;
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT: break;
  }
  return s;
}
}  // namespace detail

ElementCursor Decoder::elements(std::string_view expectedType) const {
  const bool isArray =
      value_ != nullptr ? value_->is_array() : elementOf(node_).type() == dom::element_type::ARRAY;
  if (!isArray) throwTypeMismatch(expectedType);
  return ElementCursor(*this);
}

MemberCursor Decoder::members(std::string_view expectedType) const {
  const bool isObject =
      value_ != nullptr ? value_->is_object() : elementOf(node_).type() == dom::element_type::OBJECT;
  if (!isObject) throwTypeMismatch(expectedType);
  return MemberCursor(*this);
}

Decoder Decoder::child(CodingKey key, const Value& value) const {
  CodingPath path = codingPath();
  path.push_back(std::move(key));
  Decoder d(value, std::move(path), ownedOptions_);
  d.options_ = options_;
  return d;
}

void Decoder::throwTypeMismatch(std::string_view expectedType) const {
  if (value_ != nullptr && isOutOfRangeNumber(*value_)) {
    const auto& token = value_->get_binary();
    throw dataCorrupted(
        fmt::format("Parsed JSON number <{}> is out of range.", std::string(token.begin(), token.end())));
  }
  if (isNull()) {
    throw DecodingError(DecodingErrorKind::valueNotFound, codingPath(),
                        fmt::format("Expected {} value but found null instead.", expectedType));
  }
  const std::string_view found = value_ != nullptr ? foundKind(*value_) : foundKind(elementOf(node_).type());
  throw DecodingError(DecodingErrorKind::typeMismatch, codingPath(),
                      fmt::format("Expected to decode {} but found {} instead.", expectedType, found));
}

DecodingError Decoder::dataCorrupted(std::string description) const {
  return DecodingError(DecodingErrorKind::dataCorrupted, codingPath(), std::move(description));
}

ElementCursor::ElementCursor(const Decoder& array) : current_(array, {nullptr, 0, 0}, {}, nullptr) {
  if (array.value_ != nullptr) {
    array_ = array.value_;
    size_ = array_->size();
    return;
  }
  const dom::array items = elementOf(array.node_).get_array().value_unsafe();
  size_ = items.size();
  position_ = std::bit_cast<detail::DocumentNode>(items.begin());
  end_ = std::bit_cast<detail::DocumentNode>(items.end());
}

const Decoder* ElementCursor::next() {
  detail::PathStep& step = current_.steps_.at[current_.stepCount_ - 1];
  if (array_ != nullptr) {
    if (read_ == size_) return nullptr;
    current_.value_ = &(*array_)[read_];
  } else {
    auto position = std::bit_cast<dom::array::iterator>(position_);
    if (!(position != std::bit_cast<dom::array::iterator>(end_))) return nullptr;
    current_.node_ = nodeOf(*position);
    position_ = std::bit_cast<detail::DocumentNode>(++position);
  }
  step.index = static_cast<std::int32_t>(read_++);
  current_.path_.reset();
  current_.materialized_.reset();
  return &current_;
}

MemberCursor::MemberCursor(const Decoder& object) : current_(object, {}, {}, nullptr) {
  if (object.value_ != nullptr) {
    for (auto it = object.value_->begin(); it != object.value_->end(); ++it) {
      members_.push_back({it.key(), &it.value(), {}});
    }
    return;
  }
  const dom::object fields = elementOf(object.node_).get_object().value_unsafe();
  if (const std::size_t count = fields.size(); count < 0xFFFFFF) members_.reserve(count);
  for (const dom::key_value_pair field : fields) members_.push_back({field.key, nullptr, nodeOf(field.value)});
  members_.resize(settleRepeatedKeys(
      members_.size(), [this](std::size_t i) { return members_[i].key; },
      [this](std::size_t i, std::size_t place, bool isNew) {
        if (!isNew) {
          members_[place].node = members_[i].node;
        } else if (place != i) {
          members_[place] = members_[i];
        }
      }));
}

const Decoder* MemberCursor::next() {
  if (read_ == members_.size()) return nullptr;
  const Member& member = members_[read_++];
  current_.value_ = member.value;
  current_.node_ = member.node;
  current_.steps_.at[current_.stepCount_ - 1] = keyStep(member.key);
  current_.path_.reset();
  current_.materialized_.reset();
  return &current_;
}

namespace {

// Where a key falls in an index's filter of repeated keys: its length and
// outer bytes, mixed.
std::uint64_t filterBit(std::string_view key) {
  const auto first = key.empty() ? 0u : static_cast<unsigned char>(key.front());
  const auto last = key.empty() ? 0u : static_cast<unsigned char>(key.back());
  const std::uint32_t mixed = static_cast<std::uint32_t>(key.size()) * 0x9E3779B1u ^ first * 0x85EBCA77u ^
                              last * 0xC2B2AE3Du;
  return std::uint64_t{1} << (mixed >> 26);
}

}  // namespace

void KeyedDecoder::buildIndex() const {
  index_ = Index::unindexed;
  const dom::element element = elementOf(decoder_.node_);
  if (element.type() != dom::element_type::OBJECT) return;
  const dom::object fields = element.get_object().value_unsafe();
  const std::size_t count = fields.size();
  if (count > indexedMembers) return;
  Slot* slots = inline_;
  if (count > inlineSlots) {
    spilled_.resize(count);
    slots = spilled_.data();
  }
  // A repeated key keeps its first place and takes its last value, as
  // parse() builds it. Keys that pass the filter apart are surely distinct;
  // only the others are compared with the slots so far.
  const std::size_t objectIndex = decoder_.node_.index;
  std::uint64_t seen = 0;
  std::size_t used = 0;
  for (const dom::key_value_pair field : fields) {
    const std::size_t offset = nodeOf(field.value).index - objectIndex;
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
      spilled_.clear();
      return;
    }
    const std::uint64_t bit = filterBit(field.key);
    std::size_t place = used;
    if ((seen & bit) != 0) {
      for (std::size_t i = 0; i < used; ++i) {
        if (detail::sameKey(std::string_view(slots[i].key, slots[i].size), field.key)) {
          place = i;
          break;
        }
      }
    }
    seen |= bit;
    if (place == used) {
      slots[used++] = {field.key.data(), static_cast<std::uint32_t>(field.key.size()), 0};
    }
    slots[place].offset = static_cast<std::uint32_t>(offset);
  }
  slotCount_ = static_cast<std::uint8_t>(used);
  index_ = Index::built;
}

KeyedDecoder::Member KeyedDecoder::findUnindexed(std::string_view key) const {
  Member member;
  if (decoder_.value_ != nullptr) {
    const auto it = decoder_.value_->find(key);
    if (it == decoder_.value_->end()) return member;
    member.present = true;
    member.step = keyStep(it.key());
    member.value = &*it;
    return member;
  }
  if (index_ == Index::unbuilt) {
    buildIndex();
    if (index_ == Index::built) return find(key);
  }
  // A repeated key reads as its last value; a value that is no object has no
  // members, as with a parsed Value.
  const dom::element element = elementOf(decoder_.node_);
  if (element.type() != dom::element_type::OBJECT) return member;
  const dom::object fields = element.get_object().value_unsafe();
  for (const dom::key_value_pair field : fields) {
    if (field.key == key) {
      member.present = true;
      member.step = keyStep(field.key);
      member.node = nodeOf(field.value);
    }
  }
  return member;
}

bool KeyedDecoder::contains(std::string_view key) const { return find(key).present; }

bool KeyedDecoder::isAbsentOrNull(std::string_view key) const {
  const Member found = find(key);
  return !found.present || Decoder(decoder_, found.step, found.node, found.value).isNull();
}

void KeyedDecoder::throwKeyNotFound(std::string_view key) const {
  throw DecodingError(DecodingErrorKind::keyNotFound, decoder_.codingPath(),
                      fmt::format("No value associated with key CodingKeys(stringValue: \"{0}\", intValue: nil) "
                                  "(\"{0}\").",
                                  key));
}

Encoder::Encoder(std::shared_ptr<const EncodingOptions> options, CodingPath path)
    : options_(std::move(options)), path_(std::move(path)) {}

Encoder Encoder::child(CodingKey key) const {
  CodingPath path = path_;
  path.push_back(std::move(key));
  return Encoder(options_, std::move(path));
}

namespace {

// As deep as the platform's parser nests arrays and objects. The parser
// underneath recurses over nesting, so deeper text from outside would
// exhaust the stack instead of failing.
constexpr int maximumNesting = 512;

bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maximumNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

DecodingError notValidJSON() {
  return DecodingError(DecodingErrorKind::dataCorrupted, {}, "The given data was not valid JSON.");
}

// A number parseLenient replaced, by its position among all the numbers of
// the document (in document order), with its text.
struct Overflow {
  std::size_t position;
  std::string token;
};

// Builds a Value from the parser's events in time linear in the text: each
// array or object is gathered in its own frame and moved into its parent
// when complete, and an object's repeated keys are settled once, by
// objectOf(). Numbers at the positions of `overflows` become the
// out-of-range marker.
class ValueBuilder final : public nlohmann::json_sax<Value> {
 public:
  explicit ValueBuilder(const std::vector<Overflow>* overflows = nullptr) : overflows_(overflows) {}

  Value take() { return std::move(root_); }

  bool null() override { return add(Value(nullptr)); }
  bool boolean(bool value) override { return add(Value(value)); }
  bool number_integer(number_integer_t value) override { return addNumber(Value(value)); }
  bool number_unsigned(number_unsigned_t value) override { return addNumber(Value(value)); }
  bool number_float(number_float_t value, const string_t&) override { return addNumber(Value(value)); }
  bool string(string_t& value) override { return add(Value(std::move(value))); }
  // JSON text holds no binary values.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    frames_.emplace_back().isObject = true;
    return true;
  }
  bool key(string_t& name) override {
    frames_.back().key = std::move(name);
    return true;
  }
  bool end_object() override {
    Members members = std::move(frames_.back().members);
    frames_.pop_back();
    return add(objectOf(std::move(members)));
  }
  bool start_array(std::size_t) override {
    frames_.emplace_back();
    return true;
  }
  bool end_array() override {
    Value array = Value::array();
    array.get_ref<Value::array_t&>() = std::move(frames_.back().elements);
    frames_.pop_back();
    return add(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Frame {
    bool isObject = false;
    std::string key;
    Members members;
    Value::array_t elements;
  };

  bool add(Value value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (Frame& frame = frames_.back(); frame.isObject) {
      frame.members.emplace_back(std::move(frame.key), std::move(value));
    } else {
      frame.elements.push_back(std::move(value));
    }
    return true;
  }

  bool addNumber(Value value) {
    const std::size_t position = numbers_++;
    if (overflows_ != nullptr && next_ < overflows_->size() && (*overflows_)[next_].position == position) {
      const std::string& token = (*overflows_)[next_++].token;
      return add(Value::binary(Value::binary_t::container_type(token.begin(), token.end())));
    }
    return add(std::move(value));
  }

  const std::vector<Overflow>* overflows_;
  std::size_t numbers_ = 0;
  std::size_t next_ = 0;
  std::vector<Frame> frames_;
  Value root_;
};

// Text the parser accepts, as a Value; anything else is not valid JSON.
Value build(std::string_view text, const std::vector<Overflow>* overflows = nullptr) {
  if (nestsTooDeep(text)) throw notValidJSON();
  ValueBuilder builder(overflows);
  bool accepted = false;
  try {
    accepted = Value::sax_parse(text, &builder, Value::input_format_t::json, true);
  } catch (const Value::exception&) {
    accepted = false;
  }
  if (!accepted) throw notValidJSON();
  return builder.take();
}

}  // namespace

Value parse(std::string_view text) { return build(text); }

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// Whether the whole text is one number as JSON writes it.
bool isNumberToken(std::string_view t) {
  std::size_t i = t.starts_with('-') ? 1 : 0;
  if (i == t.size()) return false;
  if (t[i] == '0') {
    ++i;
  } else if (isDigit(t[i])) {
    i = skipDigits(t, i);
  } else {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    const std::size_t digits = ++i;
    i = skipDigits(t, i);
    if (i == digits) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits = i;
    i = skipDigits(t, i);
    if (i == digits) return false;
  }
  return i == t.size();
}

bool mayBelongToNumber(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number token that the parser refuses because its value is beyond a
// double. Only an exponent or some 300 digits can get there.
bool overflows(std::string_view token) {
  if (token.size() < 300 && token.find_first_of("eE") == std::string_view::npos) return false;
  return Value::parse(token, nullptr, false).is_discarded();
}

// The text with every number token that overflows replaced by "0", and
// those tokens with their positions among all number tokens, in document
// order. For a document the parser accepts, number tokens and the parser's
// number values correspond one to one. A run that is no number token is left
// as it is, so a document that is not JSON stays one.
struct OverflowScan {
  std::string text;
  std::vector<Overflow> overflows;
};

OverflowScan replaceOverflowingNumbers(std::string_view text) {
  OverflowScan scan;
  std::size_t copied = 0;
  std::size_t numberCount = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      if (c == '"') inString = false;
      i += c == '\\' ? 2 : 1;
      continue;
    }
    if (c != '-' && !isDigit(c)) {
      if (c == '"') inString = true;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && mayBelongToNumber(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    if (isNumberToken(token)) {
      if (overflows(token)) {
        scan.text.append(text.substr(copied, i - copied));
        scan.text += '0';
        copied = end;
        scan.overflows.push_back({numberCount, std::string(token)});
      }
      ++numberCount;
    }
    i = end;
  }
  if (!scan.overflows.empty()) scan.text.append(text.substr(copied));
  return scan;
}

}  // namespace

namespace {

// The parser each thread reuses for documents up to this size, so a small
// answer costs no allocation; larger ones take a parser of their own, whose
// memory (some fifteen bytes per byte of text) goes with them.
constexpr std::size_t retainedCapacity = 256 * 1024;

class ParserLease {
 public:
  explicit ParserLease(std::size_t size) {
    thread_local Slot slot;
    // A decoding that decodes another document inside it gets a parser of its
    // own: the outer document lives in the thread's parser until it ends.
    if (!slot.busy && size <= retainedCapacity) {
      slot_ = &slot;
      slot.busy = true;
    } else {
      own_.emplace();
      limitDepth(*own_);
    }
  }
  ~ParserLease() {
    if (slot_ != nullptr) slot_->busy = false;
  }
  ParserLease(const ParserLease&) = delete;
  ParserLease& operator=(const ParserLease&) = delete;

  dom::parser& parser() { return slot_ != nullptr ? slot_->parser : *own_; }

 private:
  // Nesting past the limit parse() keeps is a depth error here, so such text
  // goes to parse() and is refused there as it always was.
  static void limitDepth(dom::parser& parser) {
    // Should it fail (no memory), the first parse allocates again, with
    // simdjson's own default depth.
    if (parser.allocate(64, maximumNesting) != simdjson::SUCCESS) return;
  }
  struct Slot {
    Slot() { limitDepth(parser); }
    dom::parser parser;
    bool busy = false;
  };
  Slot* slot_ = nullptr;
  std::optional<dom::parser> own_;
};

}  // namespace

namespace detail {
void readDocument(std::string_view text, const DecodingOptions& options, void (*read)(const Decoder&, void*),
                  void* context) {
  // parse() ends the text at its first zero byte and lets a byte-order mark
  // open it; the fast reader does neither.
  std::string_view body = text.substr(0, text.find('\0'));
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  // Nothing is no JSON (and an empty view may hold no buffer to hand on).
  if (body.empty()) throwNotJSON();
  ParserLease lease(body.size());
  const auto parsed = lease.parser().parse(body.data(), body.size());
  const simdjson::error_code error = parsed.error();
  if (error == simdjson::NUMBER_ERROR || error == simdjson::DEPTH_ERROR) {
    // A number the fast reader cannot hold (an integer past 64 bits reads as
    // a double here) or nesting past its depth: parse() decides.
    const Value value = parse(text);
    read(DecoderAccess::root(value, options), context);
    return;
  }
  if (error != simdjson::SUCCESS) throwNotJSON();
  read(DecoderAccess::root(parsed.value_unsafe(), options), context);
}
}  // namespace detail

bool isOutOfRangeNumber(const Value& value) {
  // JSON text never yields a binary value: it can only be the marker.
  return value.is_binary();
}

Value parseLenient(std::string_view damaged) {
  const std::string text = text::repairedUTF8(damaged);
  const OverflowScan scan = replaceOverflowingNumbers(text);
  if (scan.overflows.empty()) return parse(text);
  return build(scan.text, &scan.overflows);
}

std::string serialize(const Value& value, bool sortedKeys) {
  std::string text;
  try {
    text = sortedKeys ? nlohmann::json(value).dump() : value.dump();
  } catch (const Value::exception&) {
    throw EncodingError({}, "The value holds text that is not valid UTF-8.");
  }
  // Every "/" in the dumped text lies inside a string: the platform writes it escaped.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

namespace detail {
std::string numberText(const Value& value) {
  return value.dump();
}

std::string numberText(const Number& number) {
  switch (number.kind) {
    case Number::Kind::unsignedInteger: return std::to_string(number.unsignedValue);
    case Number::Kind::signedInteger: return std::to_string(number.signedValue);
    case Number::Kind::floating: break;
  }
  return Value(number.floatingValue).dump();
}
}  // namespace detail

Date Coding<Date>::decode(const Decoder& d) {
  if (d.options().dateDecoding) return d.options().dateDecoding(d);
  return Date(Coding<double>::decode(d));
}

Value Coding<Date>::encode(Date v, const Encoder& e) {
  if (e.options().dateEncoding) {
    Encoder single = e;
    e.options().dateEncoding(v, single);
    return single.takeValue();
  }
  return Coding<double>::encode(v.timeIntervalSinceReferenceDate(), e);
}

}  // namespace vesk::platform::json
