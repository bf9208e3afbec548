// Reads arbitrary bytes with both readers of the JSON coding layer, the fast
// one behind decode() and parse() followed by decodeValue(), into a spread of
// types. They must agree on every input: the same value, or the same error
// kind, coding path and text. parse() in turn must build what the JSON
// library's own parser builds, repeated keys included.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/JSON.hpp"

namespace {

namespace json = vesk::platform::json;

// Every way a coding reads a value: members required and optional, a key
// asked about before it is read, numbers of each width, a date, nested arrays
// of itself, a dictionary.
struct Shape {
  std::optional<std::int32_t> a;
  std::optional<std::uint8_t> b;
  std::optional<std::vector<std::int64_t>> c;
  std::optional<std::map<std::string, double>> d;
  std::optional<std::string> e;
  std::optional<bool> f;
  std::optional<float> g;
  std::optional<std::vector<Shape>> h;
  std::optional<std::uint64_t> j;
  std::optional<std::int16_t> k;
  std::optional<vesk::Date> t;
  bool nullI = false;
  friend bool operator==(const Shape&, const Shape&) = default;
};

// The value as the decoder shows it to a coding that asks for it whole.
struct Whole {
  json::Value value;
  friend bool operator==(const Whole& x, const Whole& y) { return x.value == y.value && x.value.dump() == y.value.dump(); }
};

}  // namespace

namespace vesk::platform::json {

template <>
struct Coding<Shape> {
  static Shape decode(const Decoder& d) {
    const KeyedDecoder k = d.keyed();
    Shape s;
    if (k.contains("req")) s.a = k.decode<std::int32_t>("a");
    s.b = k.decodeIfPresent<std::uint8_t>("b");
    s.c = k.decodeIfPresent<std::vector<std::int64_t>>("c");
    s.d = k.decodeIfPresent<std::map<std::string, double>>("d");
    s.e = k.decodeIfPresent<std::string>("e");
    s.f = k.decodeIfPresent<bool>("f");
    s.g = k.decodeIfPresent<float>("g");
    s.h = k.decodeIfPresent<std::vector<Shape>>("h");
    s.j = k.decodeIfPresent<std::uint64_t>("j");
    s.k = k.decodeIfPresent<std::int16_t>("k");
    s.t = k.decodeIfPresent<vesk::Date>("t");
    s.nullI = k.isAbsentOrNull("i");
    if (k.contains("x")) (void)k.nested("x").decode<std::optional<std::vector<std::optional<Shape>>>>();
    return s;
  }
};

template <>
struct Coding<Whole> {
  static Whole decode(const Decoder& d) { return Whole{d.value()}; }
};

}  // namespace vesk::platform::json

namespace {

template <class T>
struct Outcome {
  std::optional<T> value;
  std::optional<json::DecodingError> error;
};

template <class T>
Outcome<T> readFast(std::string_view text, const json::DecodingOptions& options) {
  try {
    return {json::decode<T>(text, options), std::nullopt};
  } catch (const json::DecodingError& e) {
    return {std::nullopt, e};
  }
}

template <class T>
Outcome<T> readParsed(std::string_view text, const json::DecodingOptions& options) {
  try {
    const json::Value value = json::parse(text);
    return {json::decodeValue<T>(value, options), std::nullopt};
  } catch (const json::DecodingError& e) {
    return {std::nullopt, e};
  }
}

template <class T>
void expectAgreement(std::string_view text, const json::DecodingOptions& options = {}) {
  const Outcome<T> fast = readFast<T>(text, options);
  const Outcome<T> parsed = readParsed<T>(text, options);
  if (fast.value.has_value() != parsed.value.has_value()) std::abort();
  if (fast.value) {
    if (!(*fast.value == *parsed.value)) std::abort();
    return;
  }
  if (fast.error->kind() != parsed.error->kind()) std::abort();
  if (fast.error->codingPath() != parsed.error->codingPath()) std::abort();
  if (fast.error->debugDescription() != parsed.error->debugDescription()) std::abort();
}

// parse() accepts what the library's parser accepts, but nesting past the
// platform's depth, and builds the same value, written the same way.
void expectLibraryAgreement(std::string_view text) {
  std::optional<json::Value> ours;
  try {
    ours = json::parse(text);
  } catch (const json::DecodingError&) {
  }
  std::optional<json::Value> library;
  try {
    library = json::Value::parse(text);
  } catch (const json::Value::exception&) {
  }
  if (ours) {
    if (!library || *ours != *library || ours->dump() != library->dump()) std::abort();
    return;
  }
  constexpr std::size_t platformDepth = 512;
  const auto opens = [](char c) { return c == '[' || c == '{'; };
  const auto opened = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), opens));
  if (library && opened <= platformDepth) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  expectLibraryAgreement(text);
  expectAgreement<Whole>(text);
  expectAgreement<Shape>(text);
  expectAgreement<std::vector<Shape>>(text);
  expectAgreement<std::map<std::string, std::int32_t>>(text);
  expectAgreement<std::vector<std::optional<std::uint64_t>>>(text);
  expectAgreement<std::map<std::string, std::vector<bool>>>(text);
  expectAgreement<std::string>(text);
  expectAgreement<double>(text);
  expectAgreement<std::int8_t>(text);
  const json::DecodingOptions kit = vesk::VeskJSON::decoder().options;
  expectAgreement<std::vector<vesk::Date>>(text, kit);
  expectAgreement<Shape>(text, kit);
  return 0;
}
