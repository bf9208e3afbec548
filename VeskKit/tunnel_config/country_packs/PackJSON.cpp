#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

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

// The "C" locale, so a number reads the same whatever locale the process
// has chosen.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

class Reader {
 public:
  explicit Reader(ByteView bytes) : data_(bytes.data()), size_(bytes.size()) {}

  PackJSON parse();

 private:
  // One open container: its members so far (when kept) and, for an object,
  // the key whose value is being read.
  struct Frame {
    bool isArray;
    bool keep;
    PackJSON::Array array;
    PackJSON::Object object;
    std::string key;
  };

  [[noreturn]] static void fail() { throw PackJSON::Invalid{}; }

  bool atEnd() const { return pos_ >= size_; }
  std::uint8_t peek() const { return data_[pos_]; }

  void skipWhitespace() {
    while (pos_ < size_) {
      const std::uint8_t c = data_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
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

  // The position is at the opening quotation mark.
  std::string readString() {
    ++pos_;
    std::string buffer;
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < size_) {
        const std::uint8_t c = data_[pos_];
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      buffer.append(reinterpret_cast<const char*>(data_ + start), pos_ - start);
      if (atEnd()) fail();
      const std::uint8_t c = data_[pos_++];
      if (c == '"') return platform::text::repairedUTF8(buffer);
      if (c < 0x20) fail();
      if (atEnd()) fail();
      const std::uint8_t escape = data_[pos_++];
      switch (escape) {
        case '"': case '\\': case '/': buffer.push_back(static_cast<char>(escape)); break;
        case 'b': buffer.push_back('\b'); break;
        case 'f': buffer.push_back('\f'); break;
        case 'n': buffer.push_back('\n'); break;
        case 'r': buffer.push_back('\r'); break;
        case 't': buffer.push_back('\t'); break;
        case 'u': readUnicodeEscape(buffer); break;
        default: fail();
      }
    }
  }

  void skipDigits() {
    while (pos_ < size_ && isDigit(data_[pos_])) ++pos_;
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
    const locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr)) fail();
    number_.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    char* end = nullptr;
    const double value = strtod_l(number_.c_str(), &end, locale);
    if (end != number_.c_str() + number_.size() || !std::isfinite(value)) fail();
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string number_;
};

PackJSON Reader::parse() {
  std::vector<Frame> stack;
  PackJSON value;
  for (;;) {
    // A value starts here.
    skipWhitespace();
    if (atEnd()) fail();
    const std::uint8_t c = peek();
    bool complete = true;
    switch (c) {
      case '[':
        ++pos_;
        if (stack.size() >= PackJSON::maxOpenContainers) fail();
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
          ++pos_;
          value = PackJSON(PackJSON::Array{});
        } else {
          stack.push_back(Frame{true, stack.size() < PackJSON::keptLevels, {}, {}, {}});
          complete = false;
        }
        break;
      case '{':
        ++pos_;
        if (stack.size() >= PackJSON::maxOpenContainers) fail();
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
          ++pos_;
          value = PackJSON(PackJSON::Object{});
        } else {
          if (atEnd() || peek() != '"') fail();
          std::string key = readString();
          expect(':');
          stack.push_back(Frame{false, stack.size() < PackJSON::keptLevels, {}, {}, std::move(key)});
          complete = false;
        }
        break;
      case '"':
        value = PackJSON(readString());
        break;
      case 'n':
        readLiteral("null");
        value = PackJSON();
        break;
      case 't':
        readLiteral("true");
        value = PackJSON(true);
        break;
      case 'f':
        readLiteral("false");
        value = PackJSON(false);
        break;
      default:
        value = PackJSON(readNumber());
        break;
    }
    if (!complete) continue;

    // A value is complete: hand it to the innermost open container, closing
    // containers for as long as their closing brackets follow.
    for (;;) {
      if (stack.empty()) {
        skipWhitespace();
        if (!atEnd()) fail();
        return value;
      }
      Frame& top = stack.back();
      if (top.keep) {
        if (top.isArray) {
          top.array.push_back(std::move(value));
        } else {
          top.object.insert_or_assign(std::move(top.key), std::move(value));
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
        break;
      }
      if (next != (top.isArray ? ']' : '}')) fail();
      value = top.isArray ? PackJSON(std::move(top.array)) : PackJSON(std::move(top.object));
      stack.pop_back();
    }
  }
}

}  // namespace

PackJSON PackJSON::parse(platform::ByteView bytes) {
  return Reader(bytes).parse();
}

std::optional<double> PackJSON::number() const {
  if (const double* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}

std::optional<bool> PackJSON::boolean() const {
  if (const bool* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

const PackJSON* PackJSON::member(std::string_view key) const {
  const Object* members = object();
  if (members == nullptr) return nullptr;
  const auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

}  // namespace vesk
