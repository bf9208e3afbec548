#include "platform/store/PropertyList.hpp"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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

// What is read, and written, at most. libplist recurses once per level of
// nesting and copies a value once per reference to it, so a file past these
// limits is refused before libplist sees it.
constexpr std::size_t maxBytes = std::size_t{16} << 20;
constexpr std::size_t maxDepth = 512;
constexpr std::size_t maxNodes = std::size_t{1} << 20;

// A time as libplist stores it: whole seconds that fit 32 bits and
// microseconds. Nothing for a time that is not finite or lies outside
// 1933-12-13 to 2069-01-19.
std::optional<std::pair<std::int32_t, std::int32_t>> storableDate(double t) {
  if (!std::isfinite(t)) return std::nullopt;
  double whole = std::floor(t);
  double micro = std::round((t - whole) * 1e6);
  if (micro >= 1e6) {
    whole += 1;
    micro = 0;
  }
  if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::int32_t>(whole), static_cast<std::int32_t>(micro)};
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The time a date node holds, exactly. libplist keeps a date as a double but
// hands it out only cast to 32-bit seconds and microseconds, which is
// undefined for a NaN or a time past 2069; its binary form of the node alone
// carries the double itself.
std::optional<double> dateValue(plist_t node) {
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node, &out, &length);
  const std::string bytes(out ? out : "", out ? length : 0);
  plist_to_bin_free(out);
  // "bplist00", then the date object: its marker and eight bytes.
  if (bytes.size() < 17 || static_cast<unsigned char>(bytes[8]) != 0x33) return std::nullopt;
  const std::uint64_t bits = bigEndian(bytes, 9, 8);
  double value = 0;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::optional<PropertyListValue> fromNode(plist_t node, std::size_t depth) {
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
      // A time that is not finite, or that the writer could not store again,
      // makes the list unreadable rather than a different date.
      const auto value = dateValue(node);
      if (!value || !storableDate(*value)) return std::nullopt;
      return PropertyListValue(Date(*value));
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

[[noreturn]] void refuse(const char* what) { throw std::invalid_argument(what); }

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Builds libplist's tree of `value`, refusing what the file forms cannot carry
// or what the reader would refuse, so that whatever is written reads back the
// same. `nodes` counts the nodes made so far.
Node toNode(const PropertyListValue& value, std::size_t depth, std::size_t& nodes) {
  if (depth > maxDepth) refuse("property list nested too deeply");
  if (++nodes > maxNodes) refuse("property list holds too many values");
  if (const auto* s = value.asString()) {
    // libplist takes texts as C strings and would cut one at a NUL.
    if (holdsNul(*s)) refuse("property list text holds a NUL");
    return Node(plist_new_string(s->c_str()));
  }
  if (const auto* i = value.asInteger()) return Node(plist_new_uint(static_cast<std::uint64_t>(*i)));
  if (const auto* r = value.asReal()) return Node(plist_new_real(*r));
  if (const auto* b = value.asBool()) return Node(plist_new_bool(*b ? 1 : 0));
  if (const auto* d = value.asData()) {
    return Node(plist_new_data(reinterpret_cast<const char*>(d->data()), d->size()));
  }
  if (const auto* date = value.asDate()) {
    const auto stored = storableDate(date->timeIntervalSinceReferenceDate());
    if (!stored) refuse("property list date out of range");
    return Node(plist_new_date(stored->first, stored->second));
  }
  if (const auto* array = value.asArray()) {
    Node node(plist_new_array());
    for (const auto& item : *array) {
      plist_array_append_item(static_cast<plist_t>(node.get()), toNode(item, depth + 1, nodes).release());
    }
    return node;
  }
  Node node(plist_new_dict());
  for (const auto& [key, item] : *value.asDictionary()) {
    if (holdsNul(key)) refuse("property list key holds a NUL");
    ++nodes;  // the key
    plist_dict_set_item(static_cast<plist_t>(node.get()), key.c_str(), toNode(item, depth + 1, nodes).release());
  }
  return node;
}

Node toNode(const PropertyListValue& value) {
  std::size_t nodes = 0;
  return toNode(value, 0, nodes);
}

// The binary form's tables, as its trailer (the last 32 bytes) describes
// them: where each object starts, how wide an object reference is, which
// object is the top one.
class BinaryTables {
 public:
  static constexpr std::string_view magic = "bplist00";

  static std::optional<BinaryTables> of(std::string_view bytes) {
    if (bytes.size() < magic.size() + 32) return std::nullopt;
    BinaryTables tables;
    tables.bytes_ = bytes;
    tables.trailer_ = bytes.size() - 32;
    tables.offsetSize_ = static_cast<unsigned char>(bytes[tables.trailer_ + 6]);
    tables.refSize_ = static_cast<unsigned char>(bytes[tables.trailer_ + 7]);
    tables.objectCount_ = bigEndian(bytes, tables.trailer_ + 8, 8);
    tables.top_ = bigEndian(bytes, tables.trailer_ + 16, 8);
    tables.tableOffset_ = bigEndian(bytes, tables.trailer_ + 24, 8);
    if (tables.offsetSize_ < 1 || tables.offsetSize_ > 8 || tables.refSize_ < 1 || tables.refSize_ > 8 ||
        tables.tableOffset_ > tables.trailer_ ||
        tables.objectCount_ > (tables.trailer_ - tables.tableOffset_) / tables.offsetSize_ ||
        tables.top_ >= tables.objectCount_) {
      return std::nullopt;
    }
    return tables;
  }

  std::uint64_t objectCount() const { return objectCount_; }
  std::uint64_t top() const { return top_; }

  // Where object `index` starts; nothing when that lies outside the file.
  std::optional<std::uint64_t> offset(std::uint64_t index) const {
    const std::uint64_t at = bigEndian(bytes_, static_cast<std::size_t>(tableOffset_ + index * offsetSize_), offsetSize_);
    if (at >= trailer_) return std::nullopt;
    return at;
  }

  unsigned char marker(std::uint64_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }

  // The count the marker at `offset` declares (texts, data, containers) and
  // where the object's contents start. Nothing when it runs off the file.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> lengthAndStart(std::uint64_t offset) const {
    std::uint64_t length = marker(offset) & 0x0f;
    std::uint64_t start = offset + 1;
    if (length == 0x0f) {
      if (start >= trailer_) return std::nullopt;
      const auto lengthMarker = marker(start);
      const std::size_t width = std::size_t{1} << (lengthMarker & 0x0f);
      if ((lengthMarker >> 4) != 0x1 || width > 8 || start + 1 + width > trailer_) return std::nullopt;
      length = bigEndian(bytes_, static_cast<std::size_t>(start + 1), width);
      start += 1 + width;
    }
    return std::pair{length, start};
  }

  // Object reference `i` of a container whose references start at `start`.
  std::uint64_t reference(std::uint64_t start, std::uint64_t i) const {
    return bigEndian(bytes_, static_cast<std::size_t>(start + i * refSize_), refSize_);
  }

  // The references that fit between `start` and the trailer.
  std::uint64_t referencesThatFit(std::uint64_t start) const { return (trailer_ - start) / refSize_; }
  std::uint64_t bytesUntilTrailer(std::uint64_t start) const { return trailer_ - start; }

  char byte(std::uint64_t at) const { return bytes_[static_cast<std::size_t>(at)]; }

 private:
  BinaryTables() = default;

  std::string_view bytes_;
  std::size_t trailer_ = 0;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t top_ = 0;
  std::uint64_t tableOffset_ = 0;
};

// libplist aborts the process (an assertion) when it hands out a dictionary
// key that holds a NUL. Every text object of the binary form is checked here
// before libplist sees the file.
bool holdsNoNulText(const BinaryTables& tables) {
  for (std::uint64_t i = 0; i < tables.objectCount(); ++i) {
    const auto offset = tables.offset(i);
    if (!offset) return false;
    const unsigned type = tables.marker(*offset) >> 4;
    if (type != 0x5 && type != 0x6) continue;  // ASCII and UTF-16 texts
    const auto text = tables.lengthAndStart(*offset);
    if (!text) return false;
    const auto [length, start] = *text;
    const std::uint64_t unit = type == 0x5 ? 1 : 2;
    if (length > tables.bytesUntilTrailer(start) / unit) return false;
    for (std::uint64_t j = 0; j < length; ++j) {
      const std::uint64_t at = start + j * unit;
      if (tables.byte(at) == '\0' && (unit == 1 || tables.byte(at + 1) == '\0')) return false;
    }
  }
  return true;
}

// Walks the tree that the binary form's references make, from the top object,
// without recursing: every path must end within maxDepth levels without
// coming back to an object on it, and the tree as libplist would build it
// (one copy per reference) must hold at most maxNodes values.
bool binaryTreeIsBounded(const BinaryTables& tables) {
  struct Container {
    std::uint64_t index;
    std::uint64_t referencesStart;
    std::uint64_t referenceCount;
    std::uint64_t next;
  };
  std::vector<Container> path;
  std::vector<bool> onPath(static_cast<std::size_t>(tables.objectCount()));
  std::size_t nodes = 0;

  const auto enter = [&](std::uint64_t index) {
    if (++nodes > maxNodes || path.size() > maxDepth) return false;
    const auto offset = tables.offset(index);
    if (!offset) return false;
    const unsigned type = tables.marker(*offset) >> 4;
    if (type != 0xA && type != 0xC && type != 0xD) return true;  // arrays, sets and dictionaries hold others
    const auto contents = tables.lengthAndStart(*offset);
    if (!contents) return false;
    const auto [count, start] = *contents;
    const std::uint64_t perEntry = type == 0xD ? 2 : 1;  // a dictionary's keys, then its values
    if (count > tables.referencesThatFit(start) / perEntry) return false;
    path.push_back({index, start, count * perEntry, 0});
    onPath[static_cast<std::size_t>(index)] = true;
    return true;
  };

  if (!enter(tables.top())) return false;
  while (!path.empty()) {
    Container& container = path.back();
    if (container.next == container.referenceCount) {
      onPath[static_cast<std::size_t>(container.index)] = false;
      path.pop_back();
      continue;
    }
    const std::uint64_t child = tables.reference(container.referencesStart, container.next++);
    if (child >= tables.objectCount() || onPath[static_cast<std::size_t>(child)]) return false;
    if (!enter(child)) return false;
  }
  return true;
}

// The XML form: elements nested at most maxDepth levels below the root value
// (which sits inside <plist>) and at most maxNodes of them, counted in one
// pass as libplist's reader would see them: comments, CDATA, processing
// instructions and declarations hold no elements; attribute values may hold
// "<" and ">". XML may not hold a NUL at all.
bool xmlTreeIsBounded(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  const auto skipPast = [&text](std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? at : at + end.size();
  };
  // The end of a tag or declaration: the ">" outside quoted values.
  const auto tagEnd = [&text](std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
      const char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string_view::npos;
  };
  const auto startsAt = [&text](std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
  };

  std::size_t depth = 0;
  std::size_t nodes = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (startsAt(at, "<!--")) {
      at = skipPast(at + 4, "-->");
    } else if (startsAt(at, "<![CDATA[")) {
      at = skipPast(at + 9, "]]>");
    } else if (startsAt(at, "<?")) {
      at = skipPast(at + 2, "?>");
    } else {
      const std::size_t end = tagEnd(at + 1);
      if (end == std::string_view::npos) return false;
      if (startsAt(at, "</")) {
        if (depth > 0) --depth;
      } else if (!startsAt(at, "<!")) {
        if (++nodes > maxNodes) return false;
        if (text[end - 1] != '/' && ++depth > maxDepth + 2) return false;  // <plist> and the root add two
      }
      at = end + 1;
    }
    if (at == std::string_view::npos) return false;  // unterminated
  }
  return true;
}

// Whether libplist may be handed `bytes`: the checks above, for the form
// libplist will read them as.
bool isSafeToParse(std::string_view bytes) {
  if (bytes.substr(0, BinaryTables::magic.size()) != BinaryTables::magic) return xmlTreeIsBounded(bytes);
  const auto tables = BinaryTables::of(bytes);
  return tables && holdsNoNulText(*tables) && binaryTreeIsBounded(*tables);
}

}  // namespace

std::optional<PropertyListValue> parsePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > maxBytes) return std::nullopt;
  if (!isSafeToParse(bytes)) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  if (!raw) return std::nullopt;
  Node node(raw);
  return fromNode(raw, 0);
}

namespace {

// One of libplist's writers with the function that frees what it wrote.
std::string writtenBy(const PropertyListValue& value, void (*write)(plist_t, char**, std::uint32_t*),
                      void (*release)(char*)) {
  const Node node = toNode(value);
  char* out = nullptr;
  std::uint32_t length = 0;
  write(static_cast<plist_t>(node.get()), &out, &length);
  std::string result(out ? out : "", out ? length : 0);
  release(out);
  return result;
}

}  // namespace

std::optional<PropertyListValue::Dictionary> parsePropertyListDictionary(std::string_view bytes) {
  auto value = parsePropertyList(bytes);
  if (!value || !value->asDictionary()) return std::nullopt;
  return *value->asDictionary();
}

std::string binaryPropertyList(const PropertyListValue& value) { return writtenBy(value, plist_to_bin, plist_to_bin_free); }

std::string xmlPropertyList(const PropertyListValue& value) { return writtenBy(value, plist_to_xml, plist_to_xml_free); }

}  // namespace vesk::platform
