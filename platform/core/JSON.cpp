#include "platform/core/JSON.hpp"

#include <fmt/format.h>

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

Value parse(std::string_view text) {
  try {
    return Value::parse(text);
  } catch (const Value::exception&) {
    throw DecodingError(DecodingErrorKind::dataCorrupted, {}, "The given data was not valid JSON.");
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
