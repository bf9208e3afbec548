#include "platform/store/PropertyList.hpp"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vesk::platform {

namespace {

struct NodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct MallocDeleter {
  void operator()(char* p) const { std::free(p); }
};
using MallocString = std::unique_ptr<char, MallocDeleter>;

// Nesting deeper than this is refused rather than recursed into.
constexpr int maxDepth = 512;

std::optional<PropertyListValue> fromNode(plist_t node, int depth) {
  if (depth > maxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      // By pointer and length: the copying getter aborts on a text that holds
      // a NUL, which a damaged file can.
      std::uint64_t length = 0;
      const char* raw = plist_get_string_ptr(node, &length);
      return PropertyListValue(raw ? std::string(raw, length) : std::string());
    }
    case PLIST_UINT: {
      // Signed values travel as their two's-complement bit pattern.
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return PropertyListValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyListValue(value);
    }
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PropertyListValue(value != 0);
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* raw = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw);
      return PropertyListValue(PropertyListValue::Data(bytes, bytes + (raw ? length : 0)));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // libplist splits a stored time by truncation and drops the fraction's
      // sign, so before 2001 the fraction counts backwards. (Within the last
      // second before 2001 the sign is lost altogether.)
      double fraction = static_cast<double>(microseconds) / 1e6;
      if (seconds < 0 && fraction > 0) fraction = -fraction;
      return PropertyListValue(Date(static_cast<double>(seconds) + fraction));
    }
    case PLIST_ARRAY: {
      PropertyListValue::Array array;
      const std::uint32_t count = plist_array_get_size(node);
      array.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PropertyListValue(std::move(array));
    }
    case PLIST_DICT: {
      PropertyListValue::Dictionary dictionary;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      if (!iter) return PropertyListValue(std::move(dictionary));
      bool ok = true;
      while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        MallocString ownedKey(key);
        if (!value) break;
        auto item = fromNode(value, depth + 1);
        if (!item) {
          ok = false;
          break;
        }
        dictionary.insert_or_assign(std::string(key ? key : ""), std::move(*item));
      }
      std::free(iter);
      if (!ok) return std::nullopt;
      return PropertyListValue(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

plist_t toNode(const PropertyListValue& value) {
  if (const auto* s = value.asString()) return plist_new_string(s->c_str());
  if (const auto* i = value.asInteger()) return plist_new_uint(static_cast<std::uint64_t>(*i));
  if (const auto* r = value.asReal()) return plist_new_real(*r);
  if (const auto* b = value.asBool()) return plist_new_bool(*b ? 1 : 0);
  if (const auto* d = value.asData()) {
    return plist_new_data(reinterpret_cast<const char*>(d->data()), d->size());
  }
  if (const auto* date = value.asDate()) {
    const double t = date->timeIntervalSinceReferenceDate();
    double whole = std::floor(t);
    double micro = std::round((t - whole) * 1e6);
    if (micro >= 1e6) {
      whole += 1;
      micro = 0;
    }
    whole = std::fmax(std::fmin(whole, std::numeric_limits<std::int32_t>::max()),
                      std::numeric_limits<std::int32_t>::min());
    return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(micro));
  }
  if (const auto* array = value.asArray()) {
    plist_t node = plist_new_array();
    for (const auto& item : *array) plist_array_append_item(node, toNode(item));
    return node;
  }
  plist_t node = plist_new_dict();
  for (const auto& [key, item] : *value.asDictionary()) plist_dict_set_item(node, key.c_str(), toNode(item));
  return node;
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// libplist aborts the process (an assertion) when it hands out a dictionary
// key that holds a NUL. XML may not hold a NUL at all; in the binary form,
// every text object is checked here before libplist sees the file, and a file
// with a NUL in any text, or whose tables do not add up, is refused.
bool holdsNoNulText(std::string_view bytes) {
  constexpr std::string_view binaryMagic = "bplist";
  if (bytes.substr(0, binaryMagic.size()) != binaryMagic) return bytes.find('\0') == std::string_view::npos;
  if (bytes.size() < 8 + 32) return false;
  const std::size_t trailer = bytes.size() - 32;
  const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
  const std::uint64_t objectCount = bigEndian(bytes, trailer + 8, 8);
  const std::uint64_t tableOffset = bigEndian(bytes, trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || tableOffset > trailer || objectCount > (trailer - tableOffset) / offsetSize) {
    return false;
  }
  for (std::uint64_t i = 0; i < objectCount; ++i) {
    const std::uint64_t offset = bigEndian(bytes, static_cast<std::size_t>(tableOffset + i * offsetSize), offsetSize);
    if (offset >= trailer) return false;
    const auto marker = static_cast<unsigned char>(bytes[offset]);
    const unsigned type = marker >> 4;
    if (type != 0x5 && type != 0x6) continue;  // ASCII and UTF-16 texts
    std::uint64_t length = marker & 0x0f;
    std::uint64_t start = offset + 1;
    if (length == 0x0f) {
      if (start >= trailer) return false;
      const auto lengthMarker = static_cast<unsigned char>(bytes[start]);
      const std::size_t width = std::size_t{1} << (lengthMarker & 0x0f);
      if ((lengthMarker >> 4) != 0x1 || width > 8 || start + 1 + width > trailer) return false;
      length = bigEndian(bytes, static_cast<std::size_t>(start + 1), width);
      start += 1 + width;
    }
    const std::uint64_t unit = type == 0x5 ? 1 : 2;
    if (length > (trailer - start) / unit) return false;
    for (std::uint64_t j = 0; j < length; ++j) {
      const std::size_t at = static_cast<std::size_t>(start + j * unit);
      if (bytes[at] == '\0' && (unit == 1 || bytes[at + 1] == '\0')) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<PropertyListValue> parsePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (!holdsNoNulText(bytes)) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  if (!raw) return std::nullopt;
  Node node(raw);
  return fromNode(raw, 0);
}

std::string binaryPropertyList(const PropertyListValue& value) {
  Node node(toNode(value));
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
  std::string result(out ? out : "", out ? length : 0);
  plist_to_bin_free(out);
  return result;
}

std::string xmlPropertyList(const PropertyListValue& value) {
  Node node(toNode(value));
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(static_cast<plist_t>(node.get()), &out, &length);
  std::string result(out ? out : "", out ? length : 0);
  plist_to_xml_free(out);
  return result;
}

}  // namespace vesk::platform
