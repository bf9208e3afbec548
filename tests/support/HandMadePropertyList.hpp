#pragma once

// Binary property lists made by hand, for shapes no writer makes: nesting a
// hundred thousand levels deep, references that loop, dates that are NaN.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vesk::testing {

inline std::string bigEndian(std::uint64_t value, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

// The list made of each object's encoding in order, object `top` its root,
// with four-byte offsets and references.
inline std::string handMadeBinary(const std::vector<std::string>& objects, std::uint64_t top = 0) {
  std::string out = "bplist00";
  std::string offsets;
  for (const auto& object : objects) {
    offsets += bigEndian(out.size(), 4);
    out += object;
  }
  const std::uint64_t tableOffset = out.size();
  out += offsets;
  out += std::string(6, '\0');
  out += '\x04';  // offset width
  out += '\x04';  // reference width
  out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(tableOffset, 8);
  return out;
}

// An array object holding the objects of these indices.
inline std::string arrayObject(const std::vector<std::uint64_t>& references) {
  std::string out;
  if (references.size() < 15) {
    out += static_cast<char>(0xA0 | references.size());
  } else {
    out += "\xAF\x13" + bigEndian(references.size(), 8);
  }
  for (const auto reference : references) out += bigEndian(reference, 4);
  return out;
}

inline std::string dateObject(double secondsSince2001) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &secondsSince2001, sizeof bits);
  return "\x33" + bigEndian(bits, 8);
}

// Arrays nested `depth` deep, each holding the next; the innermost is empty.
inline std::string nestedBinaryPropertyList(std::uint64_t depth) {
  std::vector<std::string> objects;
  for (std::uint64_t i = 0; i + 1 < depth; ++i) objects.push_back(arrayObject({i + 1}));
  objects.push_back(arrayObject({}));
  return handMadeBinary(objects);
}

}  // namespace vesk::testing
