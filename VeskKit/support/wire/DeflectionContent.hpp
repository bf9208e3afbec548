#pragma once

// The control plane's troubleshooting suggestions per support topic, served
// without a session. The document names text keys and icon words; the app
// looks the texts up itself.
//
// JSON form, read strictly (a required member missing, null or of the wrong
// type fails the whole document; other keys are ignored):
//   {"version": integer, "categories": {"<topic key>": {"suggestions": [
//     {"title_key": text, "body_key": text, "icon": text}, ...]}, ...}}
// Every member is required. `version` is carried, not interpreted. Member
// names of "categories" that are no SupportDeflectionCategory word are kept
// (no lookup by category reaches them). Suggestions keep their order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/support/wire/SupportDeflectionCategory.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct DeflectionSuggestion {
  // A VeskStringKey word each.
  std::string titleKey;
  std::string bodyKey;
  // An icon word.
  std::string icon;

  DeflectionSuggestion(std::string titleKey, std::string bodyKey, std::string icon);

  // Member by member, as Unicode text.
  friend bool operator==(const DeflectionSuggestion& a, const DeflectionSuggestion& b);
};

struct DeflectionCategory {
  std::vector<DeflectionSuggestion> suggestions;

  explicit DeflectionCategory(std::vector<DeflectionSuggestion> suggestions) : suggestions(std::move(suggestions)) {}

  // Suggestion by suggestion, in order.
  friend bool operator==(const DeflectionCategory&, const DeflectionCategory&) = default;
};

struct DeflectionContent {
  std::int64_t version;
  std::map<std::string, DeflectionCategory> categories;

  DeflectionContent(std::int64_t version, std::map<std::string, DeflectionCategory> categories);

  // The suggestions listed for the topic; none when the document has no
  // member of its word.
  const DeflectionCategory* category(SupportDeflectionCategory topic) const;

  // The version, and the same topic keys (as Unicode text) with equal
  // categories, whatever order the members came in.
  friend bool operator==(const DeflectionContent& a, const DeflectionContent& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<DeflectionSuggestion> {
  static DeflectionSuggestion decode(const Decoder& d);
  static Value encode(const DeflectionSuggestion& suggestion, const Encoder& e);
};

template <>
struct Coding<DeflectionCategory> {
  static DeflectionCategory decode(const Decoder& d);
  static Value encode(const DeflectionCategory& category, const Encoder& e);
};

template <>
struct Coding<DeflectionContent> {
  static DeflectionContent decode(const Decoder& d);
  static Value encode(const DeflectionContent& content, const Encoder& e);
};

}  // namespace vesk::platform::json
