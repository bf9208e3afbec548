#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Text.hpp"
#include "platform/net/Hex.hpp"

namespace vesk {

namespace {

using platform::ByteView;

constexpr char32_t replacementCharacter = 0xFFFD;

void appendUTF8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t everyByte = 0x0101010101010101;
constexpr std::uint64_t highBits = 0x8080808080808080;

std::uint64_t wordAt(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Eight bytes at a time; a text of eight or more ends with one word that
// overlaps the ones before it.
bool isASCII(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::uint64_t seen = 0;
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) seen |= wordAt(data + at);
    seen |= wordAt(data + size - 8);
  } else {
    for (std::size_t at = 0; at < size; ++at) seen |= static_cast<unsigned char>(data[at]);
  }
  return (seen & highBits) == 0;
}

bool endsPlainRun(std::uint8_t c) { return c == '"' || c == '\\' || c < 0x20; }

// Where the plain bytes of a string that begin at `at` end: at the first
// quotation mark, backslash or control byte, else at `size`. Eight bytes at a
// time while eight remain; a byte's high bit marks it when it is a quotation
// mark, a backslash or below 0x20. A borrow can mark bytes after the first
// true one, never before it, so the lowest mark is exact.
std::size_t plainRunEnd(const std::uint8_t* data, std::size_t at, std::size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; size - at >= 8; at += 8) {
      const std::uint64_t word = wordAt(data + at);
      const std::uint64_t quote = word ^ (everyByte * '"');
      const std::uint64_t backslash = word ^ (everyByte * '\\');
      const std::uint64_t marks = (((quote - everyByte) & ~quote) | ((backslash - everyByte) & ~backslash) |
                                   ((word - everyByte * 0x20) & ~word)) &
                                  highBits;
      if (marks != 0) return at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  while (at < size && !endsPlainRun(data[at])) ++at;
  return at;
}

// Byte order of keys, as std::string_view's own; the first bytes decide
// most comparisons, so they are compared before the library is called.
bool keyLess(const PackJSON::Member& a, const PackJSON::Member& b) {
  if (!a.first.empty() && !b.first.empty() && a.first.front() != b.first.front()) {
    return static_cast<unsigned char>(a.first.front()) < static_cast<unsigned char>(b.first.front());
  }
  return a.first < b.first;
}

// Sorts members by key, stably, so that of equal keys the last one read
// stays last. An object's few members are sorted in place; a large one takes
// the library's merge sort and its buffer.
void sortByKey(PackJSON::Member* first, PackJSON::Member* last) {
  constexpr std::ptrdiff_t inPlaceLimit = 32;
  if (last - first > inPlaceLimit) {
    std::stable_sort(first, last, [](const PackJSON::Member& a, const PackJSON::Member& b) { return keyLess(a, b); });
    return;
  }
  if (first == last) return;
  for (PackJSON::Member* it = first + 1; it != last; ++it) {
    if (!keyLess(*it, *(it - 1))) continue;
    PackJSON::Member moved = std::move(*it);
    PackJSON::Member* hole = it;
    do {
      *hole = std::move(*(hole - 1));
      --hole;
    } while (hole != first && keyLess(moved, *(hole - 1)));
    *hole = std::move(moved);
  }
}

// The value of a number the grammar has accepted, when one rounded
// operation gives it exactly: a significand below 2^53 and a power of ten up
// to 10^22 are both exact doubles, so one multiplication or division of them
// is the correctly rounded value, the same that from_chars gives.
bool readExactly(const char* first, const char* last, double& out) {
  // Only where each operation rounds to a double, never to a wider type.
  if (FLT_EVAL_METHOD != 0) return false;
  static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int maxPower = 22;
  const bool negative = *first == '-';
  const char* at = first + (negative ? 1 : 0);
  std::uint64_t significand = 0;
  int digits = 0;
  int power = 0;
  for (; at != last && isDigit(static_cast<std::uint8_t>(*at)); ++at, ++digits) {
    significand = significand * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  if (at != last && *at == '.') {
    for (++at; at != last && isDigit(static_cast<std::uint8_t>(*at)); ++at, ++digits, --power) {
      significand = significand * 10 + static_cast<std::uint64_t>(*at - '0');
    }
  }
  // Past 19 digits the significand may have wrapped.
  if (digits > 19 || significand > (std::uint64_t{1} << 53)) return false;
  if (at != last) {
    ++at;  // 'e' or 'E'
    const bool negativeExponent = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    int exponent = 0;
    for (; at != last; ++at) {
      if (exponent > 2 * maxPower + 19) return false;
      exponent = exponent * 10 + (*at - '0');
    }
    power += negativeExponent ? -exponent : exponent;
  }
  if (power < -maxPower || power > maxPower) return false;
  double value = static_cast<double>(significand);
  value = power < 0 ? value / powersOfTen[-power] : value * powersOfTen[power];
  out = negative ? -value : value;
  return true;
}

// The "C" locale, so a number reads the same whatever locale the process
// has chosen.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Memory that is handed out in order and given back all at once: blocks that
// grow with what the document has taken so far, up to a megabyte each.
class Arena {
 public:
  explicit Arena(std::size_t expected) : next_(std::clamp<std::size_t>(expected, 256, maxBlock)) {}

  // `alignment` is a power of two, as every alignof is.
  void* allocate(std::size_t size, std::size_t alignment) {
    std::size_t pad = padding(alignment);
    if (pad + size > left_) {
      grow(size + alignment);
      pad = padding(alignment);
    }
    std::byte* out = cursor_ + pad;
    cursor_ = out + size;
    left_ -= pad + size;
    return out;
  }

  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* out = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
  }

 private:
  static constexpr std::size_t maxBlock = 1 << 20;

  std::size_t padding(std::size_t alignment) const {
    return (0 - reinterpret_cast<std::uintptr_t>(cursor_)) & (alignment - 1);
  }

  // Kept out of line, so that allocate() stays small enough to inline.
  [[gnu::noinline]] void grow(std::size_t atLeast) {
    const std::size_t size = std::max(atLeast, next_);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    cursor_ = blocks_.back().get();
    left_ = size;
    taken_ += size;
    next_ = std::clamp<std::size_t>(taken_, next_, maxBlock);
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t taken_ = 0;
  std::size_t next_;
};

}  // namespace

class PackJSON::Document {
 public:
  explicit Document(std::size_t expected) : arena(expected) {}

  std::atomic<std::size_t> references{1};
  Arena arena;
  PackJSON top;
};

class PackReader {
 public:
  explicit PackReader(ByteView bytes, PackJSON::Document& document)
      : data_(bytes.data()), size_(bytes.size()), arena_(document.arena) {}

  PackJSON parse();

 private:
  // One open container: where its kept members begin on the stacks and, for
  // an object, the key whose value is being read.
  struct Frame {
    bool isArray;
    bool keep;
    std::size_t start;
    std::string_view key;
  };

  // The two steps of parse(), inlined into its loop so the cursor, the
  // stack and the value under construction stay in registers across them.
  // Reads the start of a value: a scalar or an empty container into
  // `value`, giving true; a container with content is opened on `stack`
  // instead, giving false.
  [[gnu::always_inline]] inline bool startValue(std::vector<Frame>& stack, PackJSON& value);
  // Hands a complete `value` to the innermost open container, closing
  // containers for as long as their closing brackets follow. True when the
  // document ended with it, `value` then holding the whole document.
  [[gnu::always_inline]] inline bool finishValue(std::vector<Frame>& stack, PackJSON& value);

  [[noreturn]] static void fail() { throw PackJSON::Invalid{}; }

  bool atEnd() const { return pos_ >= size_; }
  std::uint8_t peek() const { return data_[pos_]; }

  // The cursor is copied to a local while bytes are scanned: a store to the
  // member could alias the bytes read, and would be made on every byte.
  void skipWhitespace() {
    std::size_t at = pos_;
    while (at < size_) {
      const std::uint8_t c = data_[at];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++at;
    }
    pos_ = at;
  }

  // Skips whitespace, then consumes `c` or throws.
  void expect(std::uint8_t c) {
    skipWhitespace();
    if (atEnd() || peek() != c) fail();
    ++pos_;
  }

  void readLiteral(const char* word) {
    const std::size_t length = std::strlen(word);
    if (size_ - pos_ < length || std::memcmp(data_ + pos_, word, length) != 0) fail();
    pos_ += length;
  }

  char32_t readHexUnit() {
    if (size_ - pos_ < 4) fail();
    char32_t unit = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = platform::hexDigitValue(static_cast<char>(data_[pos_ + static_cast<std::size_t>(k)]));
      if (v < 0) fail();
      unit = (unit << 4) | static_cast<char32_t>(v);
    }
    pos_ += 4;
    return unit;
  }

  // After "\u" has been consumed: the escape's unit, paired with a following
  // low-surrogate escape when it is a high surrogate.
  void readUnicodeEscape(std::string& out) {
    const char32_t unit = readHexUnit();
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      appendUTF8(out, replacementCharacter);
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (size_ - pos_ >= 2 && data_[pos_] == '\\' && data_[pos_ + 1] == 'u') {
        const std::size_t second = pos_;
        pos_ += 2;
        const char32_t next = readHexUnit();
        if (next >= 0xDC00 && next <= 0xDFFF) {
          appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
          return;
        }
        // Not a pair: the second escape is read again on its own.
        pos_ = second;
      }
      appendUTF8(out, replacementCharacter);
    } else {
      appendUTF8(out, unit);
    }
  }

  std::string_view stored(std::string_view text) {
    if (isASCII(text)) return arena_.copy(text);
    return arena_.copy(platform::text::repairedUTF8(text));
  }

  // The position is at the opening quotation mark; the text, repaired, in
  // the arena.
  std::string_view readString() {
    const std::size_t start = pos_ + 1;
    pos_ = plainRunEnd(data_, start, size_);
    if (atEnd()) fail();
    const std::string_view plain(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    if (data_[pos_] == '"') {
      ++pos_;
      return stored(plain);
    }
    buffer_.assign(plain);
    for (;;) {
      const std::uint8_t c = data_[pos_++];
      if (c == '"') return stored(buffer_);
      if (c < 0x20) fail();
      if (atEnd()) fail();
      const std::uint8_t escape = data_[pos_++];
      switch (escape) {
        case '"': case '\\': case '/': buffer_.push_back(static_cast<char>(escape)); break;
        case 'b': buffer_.push_back('\b'); break;
        case 'f': buffer_.push_back('\f'); break;
        case 'n': buffer_.push_back('\n'); break;
        case 'r': buffer_.push_back('\r'); break;
        case 't': buffer_.push_back('\t'); break;
        case 'u': readUnicodeEscape(buffer_); break;
        default: fail();
      }
      const std::size_t run = pos_;
      pos_ = plainRunEnd(data_, run, size_);
      buffer_.append(reinterpret_cast<const char*>(data_ + run), pos_ - run);
      if (atEnd()) fail();
    }
  }

  void skipDigits() {
    std::size_t at = pos_;
    while (at < size_ && isDigit(data_[at])) ++at;
    pos_ = at;
  }

  // The position is at the number's first byte.
  double readNumber() {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (atEnd() || !isDigit(peek())) fail();
    if (peek() == '0') {
      ++pos_;
    } else {
      skipDigits();
    }
    if (!atEnd() && peek() == '.') {
      ++pos_;
      if (atEnd() || !isDigit(peek())) fail();
      skipDigits();
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (atEnd() || !isDigit(peek())) fail();
      skipDigits();
    }
    const char* first = reinterpret_cast<const char*>(data_ + start);
    const char* last = reinterpret_cast<const char*>(data_ + pos_);
    double value = 0;
    if (readExactly(first, last, value)) return value;
    // from_chars is locale-free and exact; beyond a double's range it leaves
    // the verdict to strtod, which reads an underflow as zero.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last) return value;
    const locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) fail();
    number_.assign(first, last);
    char* stop = nullptr;
    value = strtod_l(number_.c_str(), &stop, locale);
    if (stop != number_.c_str() + number_.size() || !std::isfinite(value)) fail();
    return value;
  }

  PackJSON makeArray(std::size_t start);
  PackJSON makeObject(std::size_t start);

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  Arena& arena_;
  std::string buffer_;
  std::string number_;
  // The kept children of every open container, innermost last.
  std::vector<PackJSON> elements_;
  std::vector<PackJSON::Member> members_;
};

PackJSON PackReader::makeArray(std::size_t start) {
  const std::size_t count = elements_.size() - start;
  if (count > std::numeric_limits<std::uint32_t>::max()) fail();
  PackJSON value;
  value.kind_ = PackJSON::Kind::array;
  PackJSON* block = nullptr;
  if (count > 0) {
    block = static_cast<PackJSON*>(arena_.allocate(count * sizeof(PackJSON), alignof(PackJSON)));
    std::uninitialized_move(elements_.begin() + static_cast<std::ptrdiff_t>(start), elements_.end(), block);
    elements_.resize(start);
  }
  value.payload_.array = PackJSON::Array{};
  value.payload_.array.elements_ = block;
  value.payload_.array.size_ = static_cast<std::uint32_t>(count);
  return value;
}

PackJSON PackReader::makeObject(std::size_t start) {
  const auto first = members_.begin() + static_cast<std::ptrdiff_t>(start);
  // Of equal keys, the last one read stays last and wins.
  sortByKey(members_.data() + start, members_.data() + members_.size());
  auto kept = first;
  for (auto it = first; it != members_.end(); ++it) {
    if (std::next(it) != members_.end() && std::next(it)->first == it->first) continue;
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  const std::size_t count = static_cast<std::size_t>(kept - first);
  if (count > std::numeric_limits<std::uint32_t>::max()) fail();
  PackJSON::Member* block = nullptr;
  if (count > 0) {
    block = static_cast<PackJSON::Member*>(
        arena_.allocate(count * sizeof(PackJSON::Member), alignof(PackJSON::Member)));
    std::uninitialized_move(first, kept, block);
  }
  members_.resize(start);
  PackJSON value;
  value.kind_ = PackJSON::Kind::object;
  value.payload_.object = PackJSON::Object{};
  value.payload_.object.members_ = block;
  value.payload_.object.size_ = static_cast<std::uint32_t>(count);
  return value;
}

PackJSON PackReader::parse() {
  std::vector<Frame> stack;
  PackJSON value;
  for (;;) {
    if (startValue(stack, value) && finishValue(stack, value)) return value;
  }
}

bool PackReader::startValue(std::vector<Frame>& stack, PackJSON& value) {
  skipWhitespace();
  if (atEnd()) fail();
  switch (peek()) {
    case '[':
      ++pos_;
      if (stack.size() >= PackJSON::maxOpenContainers) fail();
      skipWhitespace();
      if (!atEnd() && peek() == ']') {
        ++pos_;
        value = makeArray(elements_.size());
        return true;
      }
      stack.push_back(Frame{true, stack.size() < PackJSON::keptLevels, elements_.size(), {}});
      return false;
    case '{': {
      ++pos_;
      if (stack.size() >= PackJSON::maxOpenContainers) fail();
      skipWhitespace();
      if (!atEnd() && peek() == '}') {
        ++pos_;
        value = makeObject(members_.size());
        return true;
      }
      if (atEnd() || peek() != '"') fail();
      const std::string_view key = readString();
      expect(':');
      stack.push_back(Frame{false, stack.size() < PackJSON::keptLevels, members_.size(), key});
      return false;
    }
    case '"':
      value = PackJSON();
      value.kind_ = PackJSON::Kind::string;
      value.payload_.string = readString();
      return true;
    case 'n':
      readLiteral("null");
      value = PackJSON();
      return true;
    case 't':
      readLiteral("true");
      value = PackJSON(true);
      return true;
    case 'f':
      readLiteral("false");
      value = PackJSON(false);
      return true;
    default:
      value = PackJSON(readNumber());
      return true;
  }
}

bool PackReader::finishValue(std::vector<Frame>& stack, PackJSON& value) {
  for (;;) {
    if (stack.empty()) {
      skipWhitespace();
      if (!atEnd()) fail();
      return true;
    }
    Frame& top = stack.back();
    if (top.keep) {
      if (top.isArray) {
        elements_.push_back(value);
      } else {
        members_.push_back(PackJSON::Member{top.key, value});
      }
    }
    skipWhitespace();
    if (atEnd()) fail();
    const std::uint8_t next = data_[pos_++];
    if (next == ',') {
      if (!top.isArray) {
        skipWhitespace();
        if (atEnd() || peek() != '"') fail();
        top.key = readString();
        expect(':');
      }
      return false;
    }
    if (next != (top.isArray ? ']' : '}')) fail();
    // A container that keeps nothing reaches its parent empty.
    const std::size_t start = top.keep ? top.start : (top.isArray ? elements_.size() : members_.size());
    value = top.isArray ? makeArray(start) : makeObject(start);
    stack.pop_back();
  }
}

PackJSON PackJSON::parse(platform::ByteView bytes) {
  auto document = std::make_unique<Document>(bytes.size());
  document->top = PackReader(bytes, *document).parse();
  PackJSON out;
  out.owner_ = true;
  out.payload_.document = document.release();
  return out;
}

PackJSON::PackJSON(std::string_view text) {
  auto document = std::make_unique<Document>(text.size());
  document->top.kind_ = Kind::string;
  document->top.payload_.string = document->arena.copy(text);
  owner_ = true;
  payload_.document = document.release();
}

PackJSON::PackJSON(const PackJSON& other) : payload_(other.payload_), kind_(other.kind_), owner_(other.owner_) {
  if (owner_) payload_.document->references.fetch_add(1, std::memory_order_relaxed);
}

PackJSON::PackJSON(PackJSON&& other) noexcept
    : payload_(other.payload_), kind_(other.kind_), owner_(other.owner_) {
  other.owner_ = false;
  other.kind_ = Kind::null;
}

PackJSON& PackJSON::operator=(const PackJSON& other) {
  if (this != &other) {
    PackJSON copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PackJSON& PackJSON::operator=(PackJSON&& other) noexcept {
  if (this != &other) {
    release();
    payload_ = other.payload_;
    kind_ = other.kind_;
    owner_ = other.owner_;
    other.owner_ = false;
    other.kind_ = Kind::null;
  }
  return *this;
}

PackJSON::~PackJSON() { release(); }

void PackJSON::release() {
  if (!owner_) return;
  owner_ = false;
  if (payload_.document->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete payload_.document;
}

const PackJSON& PackJSON::self() const { return owner_ ? payload_.document->top : *this; }

const PackJSON::Object* PackJSON::object() const {
  const PackJSON& value = self();
  return value.kind_ == Kind::object ? &value.payload_.object : nullptr;
}

const PackJSON::Array* PackJSON::array() const {
  const PackJSON& value = self();
  return value.kind_ == Kind::array ? &value.payload_.array : nullptr;
}

const std::string_view* PackJSON::string() const {
  const PackJSON& value = self();
  return value.kind_ == Kind::string ? &value.payload_.string : nullptr;
}

std::optional<double> PackJSON::number() const {
  const PackJSON& value = self();
  if (value.kind_ == Kind::number) return value.payload_.number;
  return std::nullopt;
}

std::optional<bool> PackJSON::boolean() const {
  const PackJSON& value = self();
  if (value.kind_ == Kind::boolean) return value.payload_.boolean;
  return std::nullopt;
}

const PackJSON* PackJSON::member(std::string_view key) const {
  const Object* members = object();
  if (members == nullptr) return nullptr;
  const Member* found = std::lower_bound(members->begin(), members->end(), key,
                                         [](const Member& m, std::string_view k) { return m.first < k; });
  return found == members->end() || found->first != key ? nullptr : &found->second;
}

bool operator==(const PackJSON& a, const PackJSON& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case PackJSON::Kind::object:
      return std::equal(a.object()->begin(), a.object()->end(), b.object()->begin(), b.object()->end(),
                        [](const PackJSON::Member& x, const PackJSON::Member& y) {
                          return x.first == y.first && x.second == y.second;
                        });
    case PackJSON::Kind::array:
      return std::equal(a.array()->begin(), a.array()->end(), b.array()->begin(), b.array()->end());
    case PackJSON::Kind::string: return *a.string() == *b.string();
    case PackJSON::Kind::number: return a.number() == b.number();
    case PackJSON::Kind::boolean: return a.boolean() == b.boolean();
    case PackJSON::Kind::null: return true;
  }
  return false;
}

}  // namespace vesk
