#include "platform/core/JSON.hpp"

#include <cstddef>
#include <vector>

#include <fmt/format.h>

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

Decoder::Decoder(const Value& value, CodingPath path, std::shared_ptr<const DecodingOptions> options)
    : value_(&value), path_(std::move(path)), options_(std::move(options)) {}

KeyedDecoder Decoder::keyed() const {
  if (!value_->is_object()) throwTypeMismatch("Dictionary<String, Any>");
  return KeyedDecoder(*this);
}

std::string Decoder::decodeString() const {
  if (!value_->is_string()) throwTypeMismatch("String");
  return value_->get<std::string>();
}

Decoder Decoder::child(CodingKey key, const Value& value) const {
  CodingPath path = path_;
  path.push_back(std::move(key));
  return Decoder(value, std::move(path), options_);
}

namespace {
std::string_view foundKind(const Value& v) {
  if (v.is_string()) return "a string";
  if (v.is_boolean()) return "a bool";
  if (v.is_number()) return "a number";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "a dictionary";
  return "null";
}
}  // namespace

void Decoder::throwTypeMismatch(std::string_view expectedType) const {
  if (isOutOfRangeNumber(*value_)) {
    const auto& token = value_->get_binary();
    throw dataCorrupted(
        fmt::format("Parsed JSON number <{}> is out of range.", std::string(token.begin(), token.end())));
  }
  if (value_->is_null()) {
    throw DecodingError(DecodingErrorKind::valueNotFound, path_,
                        fmt::format("Expected {} value but found null instead.", expectedType));
  }
  throw DecodingError(DecodingErrorKind::typeMismatch, path_,
                      fmt::format("Expected to decode {} but found {} instead.", expectedType, foundKind(*value_)));
}

DecodingError Decoder::dataCorrupted(std::string description) const {
  return DecodingError(DecodingErrorKind::dataCorrupted, path_, std::move(description));
}

bool KeyedDecoder::contains(std::string_view key) const {
  return decoder_.value().contains(key);
}

bool KeyedDecoder::isAbsentOrNull(std::string_view key) const {
  const auto it = decoder_.value().find(key);
  return it == decoder_.value().end() || it->is_null();
}

Decoder KeyedDecoder::nested(std::string_view key) const {
  const auto it = decoder_.value().find(key);
  if (it == decoder_.value().end()) {
    throw DecodingError(DecodingErrorKind::keyNotFound, decoder_.codingPath(),
                        fmt::format("No value associated with key CodingKeys(stringValue: \"{0}\", intValue: nil) "
                                    "(\"{0}\").",
                                    key));
  }
  return decoder_.child(CodingKey::key(key), *it);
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

}  // namespace

Value parse(std::string_view text) {
  if (nestsTooDeep(text)) throw notValidJSON();
  try {
    return Value::parse(text);
  } catch (const Value::exception&) {
    throw notValidJSON();
  }
}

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
  struct Overflow {
    std::size_t position;
    std::string token;
  };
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

bool isOutOfRangeNumber(const Value& value) {
  // JSON text never yields a binary value: it can only be the marker.
  return value.is_binary();
}

Value parseLenient(std::string_view damaged) {
  const std::string text = text::repairedUTF8(damaged);
  const OverflowScan scan = replaceOverflowingNumbers(text);
  if (scan.overflows.empty()) return parse(text);

  std::size_t numberCount = 0;
  auto next = scan.overflows.begin();
  const Value::parser_callback_t markOverflows = [&](int, Value::parse_event_t event, Value& parsed) {
    if (event == Value::parse_event_t::value && parsed.is_number()) {
      if (next != scan.overflows.end() && next->position == numberCount) {
        parsed = Value::binary(Value::binary_t::container_type(next->token.begin(), next->token.end()));
        ++next;
      }
      ++numberCount;
    }
    return true;
  };
  if (nestsTooDeep(scan.text)) throw notValidJSON();
  try {
    return Value::parse(scan.text, markOverflows);
  } catch (const Value::exception&) {
    throw notValidJSON();
  }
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
