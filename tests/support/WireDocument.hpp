#pragma once

// Edits of a JSON document for decode tables: one member removed, nulled or
// replaced, found by its path of keys.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/JSON.hpp"

namespace vesk::testing {

using Document = nlohmann::ordered_json;
using KeyPath = std::vector<std::string>;

// The document with the member at `path` replaced by `value`, or removed
// when `value` is absent.
inline Document edited(Document document, const KeyPath& path, const std::optional<Document>& value) {
  Document* parent = &document;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) parent = &(*parent)[path[i]];
  if (value) {
    (*parent)[path.back()] = *value;
  } else {
    parent->erase(path.back());
  }
  return document;
}

// "awg.params" for {"awg", "params", "h3"}: where a missing member's error points.
inline std::string parentPath(const KeyPath& path) {
  std::string out;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) out += (out.empty() ? "" : ".") + path[i];
  return out;
}

inline std::string joined(const KeyPath& path) {
  std::string out;
  for (const std::string& key : path) out += (out.empty() ? "" : ".") + key;
  return out;
}

// Decodes with the kit's decoder, as answers and stored blobs are read.
template <class T>
T decodeWire(const Document& document) {
  return VeskJSON::decoder().decode<T>(document.dump());
}

template <class T>
std::optional<platform::json::DecodingError> decodingFailure(const Document& document) {
  try {
    decodeWire<T>(document);
  } catch (const platform::json::DecodingError& e) {
    return e;
  }
  return std::nullopt;
}

struct RequiredMember {
  KeyPath path;
  // A value of another JSON type than the member's.
  Document wrongType;
};

// Missing, null and wrong-typed: each fails the whole document with the
// decoder's error of the matching kind, pointing at the member.
template <class T>
void expectRequired(const Document& valid, const std::vector<RequiredMember>& members) {
  using platform::json::DecodingErrorKind;
  using platform::json::describe;
  for (const RequiredMember& m : members) {
    const std::string name = joined(m.path);
    const auto missing = decodingFailure<T>(edited(valid, m.path, std::nullopt));
    ASSERT_TRUE(missing) << name << " missing";
    EXPECT_EQ(missing->kind(), DecodingErrorKind::keyNotFound) << name;
    EXPECT_EQ(describe(missing->codingPath()), parentPath(m.path)) << name;
    EXPECT_NE(std::string(missing->what()).find("\"" + m.path.back() + "\""), std::string::npos) << name;

    const auto null = decodingFailure<T>(edited(valid, m.path, Document(nullptr)));
    ASSERT_TRUE(null) << name << " null";
    EXPECT_EQ(null->kind(), DecodingErrorKind::valueNotFound) << name;
    EXPECT_EQ(describe(null->codingPath()), name) << name;

    const auto wrong = decodingFailure<T>(edited(valid, m.path, m.wrongType));
    ASSERT_TRUE(wrong) << name << " as " << m.wrongType.dump();
    EXPECT_EQ(wrong->kind(), DecodingErrorKind::typeMismatch) << name;
    EXPECT_EQ(describe(wrong->codingPath()), name) << name;
  }
}

}  // namespace vesk::testing
